#include "updater/query/update_info_handler.h"

#include <cJSON.h>

#include <regex>

#include "updater/infra/logging.h"
#include "updater/infra/text.h"

namespace vekupdate {

namespace {

int IntOf(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsNumber(item) ? item->valueint : 0;
}

std::string TextOf(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : "";
}

// The request as it may be logged: the sign is a credential of the moment and stays out.
std::string Redacted(const std::string& body) {
  static const std::regex sign("\"sign\":\"[^\"]*\"");
  return std::regex_replace(body, sign, "\"sign\":\"***\"");
}

}  // namespace

int UpdateInfoHandler::ParseReply(const std::string& reply, int installedId, int* latest, Entries* entries,
                                  std::string* message) {
  const std::string text = Utf8ToAnsi(reply);
  cJSON* doc = cJSON_ParseWithLength(text.data(), text.size());
  if (!cJSON_IsArray(doc)) {
    cJSON_Delete(doc);
    *message = "数据格式异常！";
    return 3;
  }
  const cJSON* first = cJSON_GetArrayItem(doc, 0);
  if (first == nullptr) {
    cJSON_Delete(doc);
    return 0;  // an empty array: nothing newer
  }
  const cJSON* code = cJSON_GetObjectItemCaseSensitive(first, "code");
  if (!cJSON_IsNumber(code) || code->valuedouble != 0) {
    *message = TextOf(first, "msg");
    cJSON_Delete(doc);
    return 2;
  }
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(first, "body");
  *latest = IntOf(body, "client_version");
  const cJSON* updates = cJSON_GetObjectItemCaseSensitive(body, "update");
  if (cJSON_IsArray(updates)) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, updates) {
      auto info = std::make_shared<UpdateInfo>();
      info->clientVersion = IntOf(item, "client_version");
      info->force = IntOf(item, "force");
      info->versionName = TextOf(item, "client_verions_name");
      info->text = TextOf(item, "text");
      info->link = TextOf(item, "link");
      if (info->clientVersion > installedId) entries->push_back(std::move(info));
    }
  }
  cJSON_Delete(doc);
  return 0;
}

UpdateInfoHandler::UpdateInfoHandler(int installedId, std::string url, std::string body)
    : HttpHandler(std::move(url), std::move(body)), installedId_(installedId) {}

void UpdateInfoHandler::Notify() {
  ULOG_INFO << "[请求数据] " << Redacted(body_);
  ULOG_INFO << "[返回数据] " << Utf8ToAnsi(response_);
  HttpHandler::Notify();
}

void UpdateInfoHandler::OnError() {
  ULOG_WARNING << "[收到异常]" << "errCode：" << errorCode_ << " " << "errMsg：" << errorMessage_;
}

void UpdateInfoHandler::OnResponse() {
  std::string message;
  const int code = ParseReply(response_, installedId_, &latestId_, &entries_, &message);
  if (code == 0) return;
  errorCode_ = code;
  errorMessage_ = message;
  throw code;
}

}  // namespace vekupdate
