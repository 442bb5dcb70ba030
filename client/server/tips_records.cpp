// TipsRecords: the service's tip texts, the normal and the urgent announcement, the account's
// recent resource and the per-resource user records.
#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/server/tips_records.h"

#include <cjson/cJSON.h>

#include <map>
#include <memory>

#include "client/core/file_util.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/request_param.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "client/server/download_file.h"
#include "client/server/srv_interface.h"
#include "platform/base/mutex.h"

namespace {

// The system code of this client: the member of the urgent announcement file meant for it.
constexpr char kSystemCode[] = "4";

struct AnnouncementTexts {
  CString title;
  CString detail;
};

vek::Mutex g_lock;
std::map<CString, std::map<int, CString>> g_tips GUARDED_BY(g_lock);  // route -> reply code -> message (UTF-8)
AnnouncementTexts g_announcement GUARDED_BY(g_lock);
AnnouncementTexts g_urgent GUARDED_BY(g_lock);

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

JsonPtr Parse(const char* text) { return JsonPtr(cJSON_Parse(text != nullptr ? text : ""), &cJSON_Delete); }

CString FromUtf8(const cJSON* item) { return CStringUtil::Utf8ToAnsiString(jsonvalue::ToString(item).GetString()); }

// Sets the text from the member when the object has it.
void TakeMember(const cJSON* object, const char* name, CString& text) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (item != nullptr) text = FromUtf8(item);
}

CString RecordSystem(bool recordSystem) { return recordSystem ? "4" : "0"; }

}  // namespace

int TipsRecords::GetTipsFromServer(const JobServices::Requests& requests, const CString& language) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "language", language);
  CString body, msg;
  int code = -1;
  if (!requests.Send("system/tips-config", params, body, code, msg) || code != 0) return 0;
  JsonPtr root = Parse(body.GetString());
  if (!root) {
    VEK_LOG(LOG_WARNING, "GetTipsFromServer: the reply does not parse");
    return 0;
  }
  std::map<CString, std::map<int, CString>> tips;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, cJSON_GetObjectItemCaseSensitive(root.get(), "data")) {
    const cJSON* route = cJSON_GetObjectItemCaseSensitive(element, "route");
    const cJSON* codeItem = cJSON_GetObjectItemCaseSensitive(element, "code");
    const cJSON* message = cJSON_GetObjectItemCaseSensitive(element, "msg");
    if (route == nullptr || codeItem == nullptr || message == nullptr) continue;
    tips[jsonvalue::ToString(route)][jsonvalue::ToInt(codeItem)] = jsonvalue::ToString(message);
  }
  vek::MutexLock lock(g_lock);
  g_tips = std::move(tips);
  return 0;
}

CString TipsRecords::GetTipText(const CString& route, int code) {
  CString utf8;
  {
    vek::MutexLock lock(g_lock);
    auto byRoute = g_tips.find(route);
    if (byRoute == g_tips.end()) return "";
    auto byCode = byRoute->second.find(code);
    if (byCode == byRoute->second.end()) return "";
    utf8 = byCode->second;
  }
  return CStringUtil::Utf8ToAnsiString(utf8.GetString());
}

bool TipsRecords::GetAnnouncement(const JobServices::Requests& requests) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", CString(requests.Token()));
  CString body, msg;
  int code = -1;
  // No reply, a refusal or an unreadable reply found no announcement; the texts stay as they were.
  if (!requests.Send("announcement/list", params, body, code, msg)) {
    VEK_LOG(LOG_WARNING, "GetAnnouncement: the request failed");
    return false;
  }
  if (code != 0) return false;
  JsonPtr root = Parse(body.GetString());
  if (!root) {
    VEK_LOG(LOG_WARNING, "GetAnnouncement: the reply does not parse");
    return false;
  }
  vek::MutexLock lock(g_lock);
  TakeMember(root.get(), "title", g_announcement.title);
  TakeMember(root.get(), "detail", g_announcement.detail);
  return true;
}

bool TipsRecords::GetUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion) {
  const ServiceHosts hosts = requests.config != nullptr ? requests.config->Get().hosts : ServiceHosts();
  CString url = testVersion ? hosts.announcementTestHost : hosts.announcementCdnHost;
  if (!testVersion) url = CSrvInterface::ConfiguredHost("cdnname", url);
  if (!url.IsEmpty() && url[url.GetLength() - 1] == '/') url = url.Left(url.GetLength() - 1);
  url += "/system/announcement.txt";
  {
  }
  CString folder, path;
  folder.Format("%s\\%s", AppPaths::GetAppDirectory(), "Temp");
  if (!LocalFiles::DirectoryExists(folder)) LocalFiles::CreateDirectoryTree(folder);
  path.Format("%s\\%s\\UrgentAnnouncement", AppPaths::GetAppDirectory(), "\\Temp");
  if (!CDownLoadFile::DownloadFile(url, path, "", 0, false, nullptr)) return false;

  char* text = CFileUtil::ReadWholeFile(path);
  JsonPtr root = Parse(text);
  free(text);
  const cJSON* entry = root ? cJSON_GetObjectItemCaseSensitive(root.get(), kSystemCode) : nullptr;
  if (entry == nullptr) {
    VEK_LOG(LOG_INFO, "No urgent announcement for this client");
    return false;
  }
  vek::MutexLock lock(g_lock);
  TakeMember(entry, "title", g_urgent.title);
  TakeMember(entry, "detail", g_urgent.detail);
  return !g_urgent.title.IsEmpty() && !g_urgent.detail.IsEmpty();
}

void TipsRecords::GetAnnouncementTexts(bool urgent, CString& title, CString& detail) {
  vek::MutexLock lock(g_lock);
  const AnnouncementTexts& texts = urgent ? g_urgent : g_announcement;
  title = texts.title;
  detail = texts.detail;
}

void TipsRecords::SetAnnouncementTexts(bool urgent, const CString& title, const CString& detail) {
  vek::MutexLock lock(g_lock);
  AnnouncementTexts& texts = urgent ? g_urgent : g_announcement;
  texts.title = title;
  texts.detail = detail;
}

bool TipsRecords::SetRecentResource(const JobServices::Requests& requests, const CString& accountId) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", CString(requests.Token()));
  AddRequestParam(params, "account_id", accountId);
  CString body, msg;
  int code = -1;
  return requests.Send("user/set-recent-resource", params, body, code, msg) && code == 0;
}

int TipsRecords::GetUserRecord(const JobServices::Requests& requests, UserRecord& record, const CString& type,
                               bool recordSystem, const CString& resourceId) {
  // The type travels as a JSON array holding the one string.
  JsonPtr types(cJSON_CreateArray(), &cJSON_Delete);
  cJSON_AddItemToArray(types.get(), cJSON_CreateString(CStringUtil::AnsiToUtf8String(type).GetString()));
  char* typesText = cJSON_PrintUnformatted(types.get());
  CString typesJson(typesText != nullptr ? typesText : "[]");
  cJSON_free(typesText);

  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "token", CString(requests.Token()));
  params.push_back("type\x01" + typesJson + "\x01" "32");
  AddRequestParam(params, "record_system", RecordSystem(recordSystem));
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -1;
  if (!requests.Send("user/get-record", params, body, code, msg) || code != 0) return code;

  JsonPtr root = Parse(body.GetString());
  const cJSON* records = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "record") : nullptr;
  const cJSON* entry =
      records != nullptr ? cJSON_GetObjectItemCaseSensitive(records, CStringUtil::AnsiToUtf8String(type).GetString())
                         : nullptr;
  if (entry != nullptr) {
    record.content = FromUtf8(cJSON_GetObjectItemCaseSensitive(entry, "content"));
    record.time = FromUtf8(cJSON_GetObjectItemCaseSensitive(entry, "time"));
  }
  return code;
}

int TipsRecords::SetUserRecord(const JobServices::Requests& requests, const CString& content, const CString& type,
                               bool recordSystem, const CString& resourceId) {
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "token", CString(requests.Token()));
  AddRequestParam(params, "type", type);
  AddRequestParam(params, "record_system", RecordSystem(recordSystem));
  AddRequestParam(params, "content", content);
  CString body, msg;
  int code = -1;
  requests.Send("user/set-record", params, body, code, msg);
  return code;
}
