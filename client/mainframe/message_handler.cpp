#include "client/mainframe/message_handler.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <stdexcept>

#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"

namespace {

// A parsed JSON document, freed at the end of its scope.
class Json {
 public:
  explicit Json(const char* text) : json_(cJSON_Parse(text)) {}
  ~Json() { cJSON_Delete(json_); }
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;
  const cJSON* get() const { return json_; }

 private:
  cJSON* json_;
};

// Integer JSON numbers only (cJSON keeps every number as a double).
bool IsInteger(const cJSON* item) {
  if (!cJSON_IsNumber(item)) return false;
  double v = item->valuedouble;
  return v == static_cast<double>(static_cast<long long>(v)) && v >= -2147483648.0 && v <= 2147483647.0;
}

// A required member: a string, or an integer; a malformed element ends the list.
CString RequiredText(const cJSON* element, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(element, name);
  if (!cJSON_IsString(item) || item->valuestring == nullptr) {
    throw std::runtime_error(std::string("notification without text \"") + name + "\"");
  }
  return CString(item->valuestring);
}

int RequiredInt(const cJSON* element, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(element, name);
  if (!IsInteger(item)) throw std::runtime_error(std::string("notification without number \"") + name + "\"");
  return static_cast<int>(item->valuedouble);
}

void AppendStrings(const cJSON* array, std::vector<CString>& out) {
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, array) {
    if (cJSON_IsString(e) && e->valuestring != nullptr) out.emplace_back(e->valuestring);
  }
}

void ReadDetail(const char* text, MSG_Detail& detail) {
  Json json(text);
  const cJSON* root = json.get();
  if (!cJSON_IsObject(root)) return;
  const cJSON* user = cJSON_GetObjectItemCaseSensitive(root, "user_id");
  if (cJSON_IsString(user) && user->valuestring != nullptr) detail.userId = user->valuestring;
  const cJSON* account = cJSON_GetObjectItemCaseSensitive(root, "account_id");
  if (cJSON_IsString(account) && account->valuestring != nullptr) detail.accountId = account->valuestring;
  const cJSON* one = cJSON_GetObjectItemCaseSensitive(root, "homework_id");
  if (cJSON_IsArray(one)) {
    AppendStrings(one, detail.homeworkIds);
  } else if (cJSON_IsString(one) && one->valuestring != nullptr) {
    detail.homeworkIds.emplace_back(one->valuestring);
  }
  const cJSON* many = cJSON_GetObjectItemCaseSensitive(root, "homework_ids");
  if (cJSON_IsArray(many)) AppendStrings(many, detail.homeworkIds);
}

CString TextParam(const char* name, const CString& value) {
  CString item;
  item.Format("%s%c%s", name, 1, value.GetString());
  return item;
}

CString NumberParam(const char* name, int value) {
  CString item;
  item.Format("%s%c%d", name, 1, value);
  return item;
}

}  // namespace

int CMessageHandler::KindOfAction(const char* action) {
  static const char* const kActions[] = {"homework_unfinished", "homework_expired", "composition_result",
                                         "reading_result",      "account_list",     "homework_score_rejected",
                                         "over_time",           "lv_read"};
  if (action == nullptr) return 0;
  for (int i = 0; i < 8; ++i) {
    if (std::strcmp(action, kActions[i]) == 0) return i + 1;
  }
  return 0;
}

bool CMessageHandler::ParseNotifyList(const CString& body, int pageIndex, MSG_Group& group) {
  Json json(body.GetString());
  const cJSON* root = json.get();
  if (!cJSON_IsObject(root)) return false;
  const cJSON* count = cJSON_GetObjectItemCaseSensitive(root, "count");
  const cJSON* newCount = cJSON_GetObjectItemCaseSensitive(root, "new_count");
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "list");
  if (!IsInteger(count) || !IsInteger(newCount) || !cJSON_IsArray(list)) return false;
  group.pageIndex = pageIndex;
  group.count = static_cast<int>(count->valuedouble);
  group.newCount = static_cast<int>(newCount->valuedouble);
  try {
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list) {
      if (!cJSON_IsObject(element)) throw std::runtime_error("notification is not an object");
      auto detail = std::make_shared<MSG_Detail>();
      detail->id = RequiredText(element, "id");
      detail->title = RequiredText(element, "title");
      detail->text = RequiredText(element, "text");
      detail->create = RequiredText(element, "create");
      detail->status = RequiredInt(element, "status");
      detail->kind = KindOfAction(RequiredText(element, "action").GetString());
      const cJSON* inner = cJSON_GetObjectItemCaseSensitive(element, "detail");
      if (cJSON_IsString(inner) && inner->valuestring != nullptr) ReadDetail(inner->valuestring, *detail);
      group.list.push_back(std::move(detail));
    }
  } catch (const std::exception& e) {
    VEK_LOG(LOG_WARNING, "notify list: %s", e.what());
    return false;
  }
  return true;
}

bool CMessageHandler::GetNotifyList(const JobServices::Requests& requests, int pageIndex, int pageSize, int status,
                                    const CString& maxId, MSG_Group& group) {
  std::vector<CString> params;
  params.push_back(TextParam("sn", "test"));
  params.push_back(NumberParam("page_index", pageIndex));
  params.push_back(NumberParam("page_size", pageSize));
  params.push_back(NumberParam("status", status));
  params.push_back(TextParam("max_id", maxId));
  params.push_back(TextParam("token", requests.Token()));
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/notify/list", params, body, code, msg) || code != 0) return false;
  return ParseNotifyList(CStringUtil::Utf8ToAnsiString(body.GetString()), pageIndex, group);
}

bool CMessageHandler::SendMarkRead(const JobServices::Requests& requests, const CString& id) {
  std::vector<CString> params;
  params.push_back(TextParam("sn", "test"));
  params.push_back(TextParam("id", id));
  params.push_back(TextParam("token", requests.Token()));
  CString body, msg;
  int code = -9999;
  return requests.Send("m/notify/read", params, body, code, msg) && code == 0;
}

CMessageHandler::CMessageHandler(JobServices::Requests requests) : requests_(std::move(requests)) {
  CMessageWindow::Instance();  // results come back through the task window of this (the UI) thread
  worker_.Start();
}

CMessageHandler::~CMessageHandler() { worker_.Stop(); }

void CMessageHandler::RequestList(int pageIndex, int pageSize, int status, const CString& maxId,
                                  GroupCallback callback) {
  HWND guard = GetWindow();
  worker_.PostTask([=, this]() {
    auto group = std::make_shared<MSG_Group>();
    GetNotifyList(requests_, pageIndex, pageSize, status, maxId, *group);
    CMessageWindow::Post(guard, [callback, group]() {
      if (callback) callback(group);
    });
  });
}

void CMessageHandler::MarkRead(const CString& id, BoolCallback callback) {
  HWND guard = GetWindow();
  worker_.PostTask([=, this]() {
    bool ok = SendMarkRead(requests_, id);
    CMessageWindow::Post(guard, [callback, ok]() {
      if (callback) callback(ok);
    });
  });
}

void CMessageHandler::QueryUnreadCount(const JobServices::Requests& requests, CountCallback callback) {
  // A job of the program's pool, as the main window's other list requests: the caller never
  // waits for the reply (it keeps a copy of the services). The pool's end lets it finish.
  auto* job = new FunctionRequest([requests, callback = std::move(callback)]() {
    MSG_Group group;
    bool ok = GetNotifyList(requests, 0, 10, 0, "0", group);
    if (callback) callback(ok ? group.newCount : 0);
  });
  if (!VekGlobal::GetThreadPool().PostRequest(job)) delete job;  // the program ends: no count
}
