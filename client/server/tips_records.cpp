// TipsRecords: the service's tip texts, the normal and the urgent announcement, the account's
// recent resource and the per-resource user records.
#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/server/tips_records.h"

#include <cjson/cJSON.h>

#include <memory>
#include <utility>

#include "client/core/file_util.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/service_texts_record.h"
#include "client/core/request_param.h"
#include "client/core/run_service_hosts.h"
#include "client/core/string_util.h"
#include "client/server/download_file.h"
#include "client/server/srv_interface.h"

namespace {

// The system code of this client: the member of the urgent announcement file meant for it.
constexpr char kSystemCode[] = "4";

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Null text is parsed as an empty string, which gives a null root, so callers test the pointer
// once for both cases. The pointer frees the whole tree on every return path; items looked up in
// it are borrowed and must not outlive it.
JsonPtr Parse(const char* text) { return JsonPtr(cJSON_Parse(text != nullptr ? text : ""), &cJSON_Delete); }

// Announcement and record texts arrive as UTF-8 and are kept in the ANSI code page.
CString FromUtf8(const cJSON* item) { return CStringUtil::Utf8ToAnsiString(jsonvalue::ToString(item).GetString()); }

// The texts of the members "title" and "detail" the object has (the others stay null) put into the
// announcement of the record handed, or into a record of its own (kept nowhere) when none is; true
// when both of its texts are non-empty afterwards.
bool TakeTitleAndDetail(ServiceTextsRecord* texts, bool urgent, const cJSON* object) {
  const cJSON* titleItem = cJSON_GetObjectItemCaseSensitive(object, "title");
  const cJSON* detailItem = cJSON_GetObjectItemCaseSensitive(object, "detail");
  // A missing member is passed on below as a null pointer, while a member that is present but
  // empty is passed as a pointer to an empty text, so the record can tell "not sent" from "sent
  // empty".
  const CString title = titleItem != nullptr ? FromUtf8(titleItem) : CString();
  const CString detail = detailItem != nullptr ? FromUtf8(detailItem) : CString();
  // Stands in when the services carry no texts, so the same call still judges the reply; it is
  // gone on return.
  ServiceTextsRecord none;
  return (texts != nullptr ? *texts : none)
      .TakeAnnouncementTexts(urgent, titleItem != nullptr ? &title : nullptr, detailItem != nullptr ? &detail : nullptr);
}

// GetUserRecord and SetUserRecord both take their "record_system" value from here, so one flag
// gives the same value for reading and for writing.
CString RecordSystem(bool recordSystem) { return recordSystem ? "4" : "0"; }

}  // namespace

int TipsRecords::GetTipsFromServer(const JobServices::Requests& requests, const CString& language) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "language", language);
  CString body, msg;
  int code = -1;
  // A failed request and a refusal both end here with 0, so the caller cannot tell them from
  // success; the table in use is not touched.
  if (!requests.Send("system/tips-config", params, body, code, msg) || code != 0) return 0;
  JsonPtr root = Parse(body.GetString());
  if (!root) {
    VEK_LOG(LOG_WARNING, "GetTipsFromServer: the reply does not parse");
    return 0;
  }
  // Filled apart from the table in use and handed over whole at the end. A reply that parses but
  // has no "data" runs the loop zero times and hands over an empty table.
  ServiceTextsRecord::TipsTable tips;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, cJSON_GetObjectItemCaseSensitive(root.get(), "data")) {
    const cJSON* route = cJSON_GetObjectItemCaseSensitive(element, "route");
    const cJSON* codeItem = cJSON_GetObjectItemCaseSensitive(element, "code");
    const cJSON* message = cJSON_GetObjectItemCaseSensitive(element, "msg");
    // An element lacking one of the three members is skipped alone; the rest of the array still
    // counts.
    if (route == nullptr || codeItem == nullptr || message == nullptr) continue;
    // Route "a/b" with code 5 and msg "x" becomes tips["a/b"][5] = "x"; a later element with the
    // same route and code overwrites it.
    tips[jsonvalue::ToString(route)][jsonvalue::ToInt(codeItem)] = jsonvalue::ToString(message);
  }
  if (requests.texts != nullptr) requests.texts->SetTips(std::move(tips));
  return 0;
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
  // The answer is dropped on purpose of the return value: true here means a readable reply with
  // code 0, even one without title or detail, whereas GetUrgentAnnouncement returns this answer
  // itself.
  TakeTitleAndDetail(requests.texts, false, root.get());
  return true;
}

bool TipsRecords::GetUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion) {
  const ServiceHosts hosts = HostsOf(requests.config);
  CString url = testVersion ? hosts.announcementTestHost : hosts.announcementCdnHost;
  // Only the delivery host goes through the configured "cdnname"; the test host is used as it
  // stands.
  if (!testVersion) url = CSrvInterface::ConfiguredHost("cdnname", url);
  // One trailing slash is cut because the path added next begins with one: "host/" becomes "host",
  // then "host/system/announcement.txt". The empty test comes first, as an empty host has no last
  // character to index.
  if (!url.IsEmpty() && url[url.GetLength() - 1] == '/') url = url.Left(url.GetLength() - 1);
  url += "/system/announcement.txt";
  CString folder, path;
  folder.Format("%s\\%s", AppPaths::GetAppDirectory(), "Temp");
  // The folder has to exist before the download writes its file there.
  if (!LocalFiles::DirectoryExists(folder)) LocalFiles::CreateDirectoryTree(folder);
  path.Format("%s\\%s\\UrgentAnnouncement", AppPaths::GetAppDirectory(), "\\Temp");
  // A failed download returns before the file is read, so a copy left by an earlier run is not
  // taken for a fresh announcement.
  if (!CDownLoadFile::DownloadFile(url, path, "", 0, false, requests.Transfer())) return false;

  char* text = CFileUtil::ReadWholeFile(path);
  JsonPtr root = Parse(text);
  // The buffer can go before the tree is used, since cJSON copies the strings it parses; freeing
  // null is harmless.
  free(text);
  const cJSON* entry = root ? cJSON_GetObjectItemCaseSensitive(root.get(), kSystemCode) : nullptr;
  if (entry == nullptr) {
    VEK_LOG(LOG_INFO, "No urgent announcement for this client");
    return false;
  }
  // The answer covers the record as it stands afterwards, not just this file: an entry with only a
  // title still gives true when the record already held a detail.
  return TakeTitleAndDetail(requests.texts, true, entry);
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
  // The array takes ownership of the string item, so freeing the array frees both.
  cJSON_AddItemToArray(types.get(), cJSON_CreateString(CStringUtil::AnsiToUtf8String(type).GetString()));
  char* typesText = cJSON_PrintUnformatted(types.get());
  // The text is copied before the printed buffer is released; a type x gives ["x"], and a failed
  // print gives an empty array.
  CString typesJson(typesText != nullptr ? typesText : "[]");
  cJSON_free(typesText);

  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "token", CString(requests.Token()));
  // Built by hand as name, separator, value, separator, "32". The last literal is split because a
  // hex escape takes in all hex digits that follow: joined, "\x0132" would be read as one escape
  // instead of the separator and two digits.
  params.push_back("type\x01" + typesJson + "\x01" "32");
  AddRequestParam(params, "record_system", RecordSystem(recordSystem));
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -1;
  // The record is left as the caller passed it.
  if (!requests.Send("user/get-record", params, body, code, msg) || code != 0) return code;

  JsonPtr root = Parse(body.GetString());
  const cJSON* records = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "record") : nullptr;
  const cJSON* entry =
      records != nullptr ? cJSON_GetObjectItemCaseSensitive(records, CStringUtil::AnsiToUtf8String(type).GetString())
                         : nullptr;
  // The reply keys its records by the UTF-8 type name. With no entry for the type the record stays
  // untouched and the code is still 0, so a caller that must notice this should clear the record
  // beforehand.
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
  // Here the type is sent as plain text, not as the JSON array that GetUserRecord sends.
  AddRequestParam(params, "type", type);
  AddRequestParam(params, "record_system", RecordSystem(recordSystem));
  AddRequestParam(params, "content", content);
  CString body, msg;
  int code = -1;
  // The result of Send is not looked at: code starts at -1 and that is returned unless Send writes
  // a reply code.
  requests.Send("user/set-record", params, body, code, msg);
  return code;
}
