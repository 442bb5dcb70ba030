#include "client/account/user_info_file.h"

#include "client/core/base64_text.h"
#include "client/core/json_value.h"

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "platform/crypt/protect.h"
#include "platform/win/file.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The stored form of a token or password: protected for the current user; empty stays empty
// (and a value that cannot be protected is written empty, never in plain text).
std::string Protected(const CString& value) {
  if (value.IsEmpty()) return std::string();
  return secret::ProtectText(value.str());
}

// The plain value of a stored token or password: a protected value is opened (empty when it is
// another user's), anything else is a value written without protection.
CString Plain(const CString& stored) { return CString(secret::UnprotectOrPlain(stored.str())); }

CString Text(const cJSON* element, const char* key) {
  return jsonvalue::ToString(cJSON_GetObjectItem(element, key));
}
int Number(const cJSON* element, const char* key) {
  return jsonvalue::ToInt(cJSON_GetObjectItem(element, key));
}

CString Encode(const JsonPtr& root) {
  char* printed = cJSON_PrintUnformatted(root.get());
  if (printed == nullptr) return CString();
  CString json(printed);
  cJSON_free(printed);
  return Base64Text::Base64EncodeString(json);
}

// The JSON of a file's text; null when the text is not base64 of a JSON text.
JsonPtr Decode(const CString& text) {
  CString trimmed = text;
  trimmed.Trim();
  int count = 0;
  CString json = Base64Text::Base64DecodeToString(trimmed, count);
  if (json.IsEmpty()) return JsonPtr(nullptr, &cJSON_Delete);
  return JsonPtr(cJSON_ParseWithLength(json.GetString(), static_cast<size_t>(json.GetLength())), &cJSON_Delete);
}

// Reads and deletes a ".require" file; false when there is none or it cannot be read (it then
// stays).
bool TakeRequireFile(const CString& path, CString* text) {
  std::string native = path.str();
  if (!win::PathExists(native)) return false;
  std::string bytes;
  if (!win::ReadFileBytes(native, &bytes)) return false;
  win::RemoveFile(native);
  *text = CString(std::move(bytes));
  return true;
}

void WriteFile(const CString& path, const CString& text) {
  // Written beside and renamed over the old copy, which stays when the new one cannot be written.
  win::WriteFileBytes(path.str(), text.str());
}

CString InDataFolder(const CString& dataFolder, const char* name) { return dataFolder + "\\" + name; }

}  // namespace

// ---- file forms ---------------------------------------------------------------------------------

CString CUserInfoFile::EncodeUsers(const std::vector<UserRow>& rows) {
  JsonPtr root(cJSON_CreateArray(), &cJSON_Delete);
  for (const UserRow& row : rows) {
    cJSON* user = cJSON_CreateObject();
    cJSON_AddStringToObject(user, "Account", row.Account);
    cJSON_AddStringToObject(user, "Name", row.Name);
    cJSON_AddStringToObject(user, "Cover", row.Cover);
    cJSON_AddStringToObject(user, "CoverID", row.CoverID);
    cJSON_AddStringToObject(user, "Token", Protected(row.Token).c_str());
    cJSON_AddNumberToObject(user, "AutoLogin", row.AutoLogin);
    cJSON_AddStringToObject(user, "CurResItemID", row.CurResItemID);
    cJSON_AddStringToObject(user, "Password", Protected(row.Password).c_str());
    cJSON_AddNumberToObject(user, "SavePwd", row.SavePwd);
    cJSON_AddStringToObject(user, "Mail", row.Mail);
    cJSON_AddNumberToObject(user, "School_year_id", row.School_year_id);
    cJSON_AddNumberToObject(user, "Grade_id", row.Grade_id);
    cJSON_AddNumberToObject(user, "Province_id", row.Province_id);
    cJSON_AddNumberToObject(user, "City_id", row.City_id);
    cJSON_AddStringToObject(user, "PrivacyVersion", row.PrivacyVersion);
    cJSON_AddNumberToObject(user, "UserType", row.UserType);
    cJSON_AddItemToArray(root.get(), user);
  }
  return Encode(root);
}

CString CUserInfoFile::EncodeConfig(const std::vector<ConfigItem>& items) {
  JsonPtr root(cJSON_CreateArray(), &cJSON_Delete);
  for (const ConfigItem& item : items) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "Section", item.Section);
    cJSON_AddStringToObject(entry, "Entry", item.Entry);
    cJSON_AddStringToObject(entry, "Value", item.Value);
    cJSON_AddStringToObject(entry, "UpdateTime", item.UpdateTime);
    cJSON_AddItemToArray(root.get(), entry);
  }
  return Encode(root);
}

bool CUserInfoFile::DecodeUsers(const CString& text, std::vector<UserRow>* rows) {
  JsonPtr root = Decode(text);
  if (!root) return false;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    UserRow row;
    row.Account = Text(element, "Account");
    row.Name = Text(element, "Name");
    row.Cover = Text(element, "Cover");
    row.CoverID = Text(element, "CoverID");
    row.Token = Plain(Text(element, "Token"));
    row.AutoLogin = Number(element, "AutoLogin");
    row.CurResItemID = Text(element, "CurResItemID");
    row.Password = Plain(Text(element, "Password"));
    row.SavePwd = Number(element, "SavePwd");
    row.Mail = Text(element, "Mail");
    row.School_year_id = Number(element, "School_year_id");
    row.Grade_id = Number(element, "Grade_id");
    row.Province_id = Number(element, "Province_id");
    row.City_id = Number(element, "City_id");
    row.PrivacyVersion = Text(element, "PrivacyVersion");
    row.UserType = Number(element, "UserType");
    if (rows) rows->push_back(row);
  }
  return true;
}

bool CUserInfoFile::DecodeConfig(const CString& text, std::vector<ConfigItem>* items) {
  JsonPtr root = Decode(text);
  if (!root) return false;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    ConfigItem item{Text(element, "Section"), Text(element, "Entry"), Text(element, "Value"),
                    Text(element, "UpdateTime")};
    if (items) items->push_back(item);
  }
  return true;
}

// ---- the files ----------------------------------------------------------------------------------

CString CUserInfoFile::UserInfoPath(const CString& dataFolder) { return InDataFolder(dataFolder, "userinfo"); }
CString CUserInfoFile::ConfigInfoPath(const CString& dataFolder) { return InDataFolder(dataFolder, "configinfo"); }
CString CUserInfoFile::UserInfoRequirePath(const CString& dataFolder) {
  return InDataFolder(dataFolder, "userinfo.require");
}
CString CUserInfoFile::ConfigInfoRequirePath(const CString& dataFolder) {
  return InDataFolder(dataFolder, "configinfo.require");
}

void CUserInfoFile::ImportUserInfo(const CString& dataFolder) {
  CString text;
  if (!TakeRequireFile(UserInfoRequirePath(dataFolder), &text)) return;
  std::vector<UserRow> rows;
  if (!DecodeUsers(text, &rows)) return;
  for (const UserRow& row : rows) CUserTable::saveUser(row);
}

void CUserInfoFile::ImportConfigInfo(const CString& dataFolder) {
  CString text;
  if (!TakeRequireFile(ConfigInfoRequirePath(dataFolder), &text)) return;
  std::vector<ConfigItem> items;
  if (!DecodeConfig(text, &items)) return;
  for (const ConfigItem& item : items) CConfigTable::SetValue(item);
}

void CUserInfoFile::WriteUserInfo(const CString& dataFolder) {
  WriteFile(UserInfoPath(dataFolder), EncodeUsers(CUserTable::getAllUsers()));
}

void CUserInfoFile::WriteConfigInfo(const CString& dataFolder) {
  WriteFile(ConfigInfoPath(dataFolder), EncodeConfig(CConfigTable::GetAllValues()));
}
