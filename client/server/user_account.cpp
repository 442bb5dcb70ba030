// CUserUtil: the account requests of the logged-in student, the login by a URL-protocol ticket,
// the partner platform's login and binding, and the per-account settings of the Config table.
#include "client/server/user_account.h"

#include <cjson/cJSON.h>

#include <atomic>

#include "client/core/study_context.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/machine_info.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"

namespace {

constexpr int kRequestFailed = -8888;
constexpr const char* kHidden = "***";

// "sn", and with withToken the token of the session the request services carry.
std::vector<CString> Params(const JobServices::Requests& requests, bool withToken) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  if (withToken) AddRequestParam(params, "token", requests.Token());
  return params;
}

// Sends the request; the reply code, or `failed` when no reply came.
int CodeOf(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, int failed,
           CString* body = nullptr) {
  CString replyBody, msg;
  int code = -1;
  if (!requests.Send(route, params, replyBody, code, msg)) return failed;
  if (body != nullptr) *body = replyBody;
  return code;
}

// Sends a request whose reply is only parsed and dropped.
void SendAndDrop(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params) {
  CString body;
  if (CodeOf(requests, route, params, kRequestFailed, &body) != 0) return;
  cJSON_Delete(cJSON_Parse(body.GetString()));
}

CString Text(const cJSON* json, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, name);
  return cJSON_IsString(item) && item->valuestring != nullptr ? CString(item->valuestring) : CString();
}

// Applies a member only when present; a present member of another kind gives "" or 0.
void TakeText(const cJSON* json, const char* name, CString& field) {
  if (cJSON_GetObjectItemCaseSensitive(json, name) != nullptr) field = Text(json, name);
}
void TakeUtf8(const cJSON* json, const char* name, CString& field) {
  if (cJSON_GetObjectItemCaseSensitive(json, name) != nullptr) {
    field = CStringUtil::Utf8ToAnsiString(Text(json, name).GetString());
  }
}
void TakeNumber(const cJSON* json, const char* name, int& field) {
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, name)) {
    field = cJSON_IsNumber(item) ? jsonvalue::ToInt(item) : 0;
  }
}
void TakeNumberOrText(const cJSON* json, const char* name, int& field) {
  if (const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, name)) field = jsonvalue::ToInt(item);
}

// The text with the value of its "ticket=" part hidden.
CString MaskTicket(const CString& text) {
  CString masked = text;
  int at = masked.Find("ticket=");
  if (at < 0) return masked;
  int valueStart = at + 7;
  int end = masked.Find('&', valueStart);
  return masked.Left(valueStart) + kHidden + (end < 0 ? CString() : masked.Mid(end));
}

// "<account>_<suffix>" of the account given.
CString AccountKey(const std::string& account, const CString& suffix) {
  return CString(account.c_str()) + "_" + suffix;
}

CString GetSetting(const char* section, const CString& entry) {
  CString value;
  CConfigTable::GetValue(section, entry, value);
  return value;
}

}  // namespace

// ---- requests ------------------------------------------------------------------------------

bool CUserUtil::ReadUserInfo(const CString& body, const CString& token, UserRow& row) {
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return false;
  TakeText(json, "raw_phone", row.Account);
  TakeUtf8(json, "name", row.Name);
  TakeText(json, "cover", row.Cover);
  TakeText(json, "recent_account_id", row.CurResItemID);
  TakeText(json, "email", row.Mail);
  TakeNumber(json, "province_id", row.Province_id);
  TakeNumber(json, "city_id", row.City_id);
  TakeNumber(json, "school_year_id", row.School_year_id);
  TakeNumber(json, "grade_id", row.Grade_id);
  TakeUtf8(json, "grade_name", row.GradeName);
  TakeText(json, "last_change_phone", row.last_change_phone);
  TakeNumber(json, "can_change_phone", row.can_change_phone);
  TakeText(json, "old_phone", row.old_phone);
  TakeNumberOrText(json, "user_type", row.UserType);
  if (const cJSON* partner = cJSON_GetObjectItemCaseSensitive(json, "partner_user_id")) {
    row.partner_user_id = jsonvalue::ToString(partner);
  }
  TakeNumberOrText(json, "can_change_name", row.can_change_name);
  row.Token = token;
  cJSON_Delete(json);
  return true;
}

UserRow CUserUtil::GetUserInfo(const JobServices::Requests& requests, const CString& token) {
  const CString used = token.IsEmpty() ? CString(requests.Token().c_str()) : token;
  UserRow row;
  std::vector<CString> params = Params(requests, false);
  AddRequestParam(params, "token", used);
  CString body;
  if (CodeOf(requests, "user/info", params, kRequestFailed, &body) == 0) {
    UserRow filled;
    if (ReadUserInfo(body, used, filled)) row = filled;
  }
  VEK_LOG(LOG_INFO, "token:%s", kHidden);
  return row;
}

int CUserUtil::ChangeInfo(const JobServices::Requests& requests, const UserRow& row) {
  std::vector<CString> params = Params(requests, false);
  if (!row.CoverID.IsEmpty()) AddRequestParam(params, "cover_id", row.CoverID);
  AddRequestParam(params, "name", row.Name);
  const struct {
    const char* name;
    int value;
  } ids[] = {{"province_id", row.Province_id},
             {"city_id", row.City_id},
             {"school_year_id", row.School_year_id},
             {"grade_id", row.Grade_id}};
  for (const auto& id : ids) {
    if (id.value != -1) AddRequestParam(params, id.name, request_param::ValueText(static_cast<long long>(id.value)));
  }
  AddRequestParam(params, "token", row.Token);
  return CodeOf(requests, "user/change-info", params, kRequestFailed);
}

int CUserUtil::ChangePassword(const JobServices::Requests& requests, const CString& oldPassword,
                              const CString& newPassword) {
  CString oldText = oldPassword, newText = newPassword;
  oldText.Trim();
  newText.Trim();
  std::vector<CString> params = Params(requests, false);
  AddRequestParam(params, "old_password", oldText);
  AddRequestParam(params, "password", newText);
  AddRequestParam(params, "token", requests.Token());
  return CodeOf(requests, "user/change-password", params, kRequestFailed);
}

int CUserUtil::ChangePhone(const JobServices::Requests& requests, const CString& oldPhone, const CString& newPhone,
                           const CString& verifyCode) {
  CString message;
  return ChangePhone(requests, oldPhone, newPhone, verifyCode, message);
}

int CUserUtil::ChangePhone(const JobServices::Requests& requests, const CString& oldPhone, const CString& newPhone,
                           const CString& verifyCode, CString& message) {
  std::vector<CString> params = Params(requests, true);
  AddRequestParam(params, "old_phone", oldPhone);
  AddRequestParam(params, "new_phone", newPhone);
  AddRequestParam(params, "code", verifyCode);
  AddRequestParam(params, "class_id", "4");
  CString body;
  int code = -1;
  requests.Send("user/change-phone", params, body, code, message);
  return code;
}

int CUserUtil::Logout(const JobServices::Requests& requests) {
  return CodeOf(requests, "user/logout", Params(requests, true), kRequestFailed);
}

CString CUserUtil::LoginByTicket(const JobServices::Requests& requests, const CString& ticket, int& code,
                                 CString& message, const std::string& deviceId) {
  std::vector<CString> params = Params(requests, false);
  AddRequestParam(params, "ticket", ticket);
  AddRequestParam(params, "device_code", deviceId);
  AddRequestParam(params, "device_name", MachineInfo::GetComputerName());
  CString body, msg;
  int replyCode = -1;
  if (!requests.Send("user/login-by-ticket", params, body, replyCode, msg)) return "";
  if (replyCode != 0) {
    code = replyCode;
    message = msg;
    return "";
  }
  cJSON* json = cJSON_Parse(body.GetString());
  CString token = Text(json, "token");
  cJSON_Delete(json);
  return token;
}

CString CUserUtil::TicketFromUrl(const CString& parameter) {
  CString text = parameter;
  text.Remove('"');
  text.Trim();
  if (text.GetLength() > 3) text = text.Mid(4);
  std::vector<CString> parts;
  CStringUtil::SplitByCharKeepEmpty(text, '&', parts);
  for (const CString& part : parts) {
    if (part.GetLength() > 6 && part.Left(7) == "ticket=") return part.Mid(7);
  }
  return "";
}

void CUserUtil::AutoLoginByUrl(const JobServices::Requests& requests, const CString& parameter, bool& ticketGiven,
                               int& code, CString& message, SignedInSessionRecord& session,
                               const std::string& deviceId) {
  CString text = parameter;
  text.Remove('"');
  text.Trim();
  if (text.IsEmpty()) return;
  VEK_LOG(LOG_INFO, "autologin param->%s", MaskTicket(text).GetString());
  const CString ticket = TicketFromUrl(text);
  VEK_LOG(LOG_INFO, "sTicket->%s", ticket.IsEmpty() ? "" : kHidden);
  if (ticket.IsEmpty()) return;
  ticketGiven = true;
  const CString token = LoginByTicket(requests, ticket, code, message, deviceId);
  if (token.IsEmpty()) return;
  const UserRow user = GetUserInfo(requests, token);
  session.SetAccount(user);
  session.SetSpecial(IsSpecialUserType(user.UserType));
  if (user.Account.IsEmpty()) return;
  session.SetByTicket(true);
  CUserTable::saveUser(user);
  CUserTable::setActiveUser(user.Account);
}

int CUserUtil::LoginByPartner(const JobServices::Requests& requests, const CString& userId, const CString& login,
                              const CString& sucUserToken, CString& token, int& expire, CString& message,
                              CString& body, const std::string& deviceId) {
  std::vector<CString> params = Params(requests, false);
  AddRequestParam(params, "login", login);
  AddRequestParam(params, "user_id", userId);
  AddRequestParam(params, "device_name", MachineInfo::GetComputerName());
  AddRequestParam(params, "device_code", deviceId);
  AddRequestParam(params, "suc_user_token", sucUserToken);
  AddRequestParam(params, "suc_device_name", "Other");
  AddRequestParam(params, "os_type", "windows");  // the service expects it
  int code = -1;
  bool replied = requests.Send("user/login-zt", params, body, code, message);
  if (!replied) return -1;
  if (code == 0) {
    if (cJSON* json = cJSON_Parse(body.GetString())) {
      token = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "token"));
      const cJSON* expireItem = cJSON_GetObjectItemCaseSensitive(json, "expire");
      expire = cJSON_IsNumber(expireItem) ? jsonvalue::ToInt(expireItem) : 0;
      cJSON_Delete(json);
    }
    ReportPartnerBehavior(requests, userId, "login", deviceId);
  }
  return code;
}

bool CUserUtil::GetPartnerBindInfo(const JobServices::Requests& requests, SignedInSessionRecord& session) {
  CString body;
  if (CodeOf(requests, "g/user/jkpt-info", Params(requests, true), kRequestFailed, &body) != 0) return false;
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return false;
  int bind = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(json, "bind"));
  CString account = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "jkpt_id"));
  cJSON_Delete(json);
  session.SetPartnerBinding(bind, account);
  return true;
}

int CUserUtil::Unbind(const JobServices::Requests& requests) {
  CString body;
  const int code = CodeOf(requests, "g/user/unbind", Params(requests, true), kRequestFailed, &body);
  cJSON_Delete(cJSON_Parse(body.GetString()));
  return code;
}

void CUserUtil::ReportPartnerBehavior(const JobServices::Requests& requests, const CString& userId,
                                      const CString& behavior, const std::string& deviceId) {
  std::vector<CString> params = Params(requests, true);
  AddRequestParam(params, "user_id", userId);
  AddRequestParam(params, "device_id", deviceId);
  AddRequestParam(params, "device_name", MachineInfo::GetComputerName());
  AddRequestParam(params, "os_type", "windows");
  AddRequestParam(params, "behavior", behavior);
  CodeOf(requests, "g/data/zt-behavior", params, kRequestFailed);
}

void CUserUtil::SendPolicyUploadInfo(const JobServices::Requests& requests) {
  SendAndDrop(requests, "m/policy/upload-info", Params(requests, true));
}

// ---- display and per-account settings ---------------------------------------------------------

CString CUserUtil::GetDisplayName(const SignedInSessionRecord& session) {
  CString name = session.Account().Name;
  return name.IsEmpty() ? CString("无名同学") : name;
}

CString CUserUtil::MaskPhone(const CString& phone) {
  CString text = phone;
  text.Trim();
  if (text.GetLength() < 11) return "";
  return text.Left(3) + "****" + text.Right(4);
}

void CUserUtil::SetCurrentBook(int bookId, const std::string& account) {
  CConfigTable::SetValueNow("current_book", account.c_str(), request_param::ValueText(static_cast<long long>(bookId)));
}

int CUserUtil::GetCurrentBook(const std::string& account) {
  return std::atoi(GetSetting("current_book", account.c_str()).GetString());
}

void CUserUtil::SetCurrentUnit(int bookId, int unitId, const std::string& account) {
  CConfigTable::SetValueNow("current_unit",
                            AccountKey(account, request_param::ValueText(static_cast<long long>(bookId))),
                            request_param::ValueText(static_cast<long long>(unitId)));
}

int CUserUtil::GetCurrentUnit(int bookId, const std::string& account) {
  return std::atoi(
      GetSetting("current_unit", AccountKey(account, request_param::ValueText(static_cast<long long>(bookId))))
          .GetString());
}

void CUserUtil::SetMnksGradeMapRes(const CString& value, const std::string& account, const ResourceRows& rows) {
  CConfigTable::SetValueNow("mnks_grade_map_res", AccountKey(account, rows.GetCurrentUserInfo().ParentID), value);
}

CString CUserUtil::GetMnksGradeMapRes(const std::string& account, const ResourceRows& rows) {
  return GetSetting("mnks_grade_map_res", AccountKey(account, rows.GetCurrentUserInfo().ParentID));
}

void CUserUtil::SetZxxlGradeMapRes(const CString& value, const std::string& account, const ResourceRows& rows) {
  CConfigTable::SetValueNow("zxxl_grade_map_res", AccountKey(account, rows.GetCurrentUserInfo().ParentID), value);
}

CString CUserUtil::GetZxxlGradeMapRes(const std::string& account, const ResourceRows& rows) {
  return GetSetting("zxxl_grade_map_res", AccountKey(account, rows.GetCurrentUserInfo().ParentID));
}

void CUserUtil::SetZxxlLastColumn(const CString& key, const CString& value, const CStudyContext& study,
                                  const std::string& account) {
  CConfigTable::SetValueNow("zxxl_last_col", AccountKey(account, study.GetCurrentKey() + "_" + key), value);
}

CString CUserUtil::GetZxxlLastColumn(const CString& key, const CStudyContext& study, const std::string& account) {
  return GetSetting("zxxl_last_col", AccountKey(account, study.GetCurrentKey() + "_" + key));
}
