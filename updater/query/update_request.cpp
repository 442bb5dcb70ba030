#include "updater/query/update_request.h"

#include <cJSON.h>

#include "client/core/service_hosts.h"
#include "platform/base/mutex.h"
#include "updater/infra/digests.h"
#include "updater/infra/text.h"

namespace vekupdate {

namespace {

vek::Mutex settingsLock;

// The production service, reached over TLS as the client's own production requests are (its
// built-in address names the scheme of the test service); a test names its own with --RequestURL.
std::string ProductionRequestUrl() {
  std::string url = kDefaultServerName;
  if (url.rfind("http://", 0) == 0) url.replace(0, 7, "https://");
  return url;
}

UpdateQuerySettings& Settings() REQUIRES(settingsLock) {
  static UpdateQuerySettings settings{ProductionRequestUrl(), kDefaultRequestPid, kDefaultRequestKey};
  return settings;
}

std::string Compact(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(json);
  return out;
}

}  // namespace

UpdateQuerySettings GetUpdateQuerySettings() {
  vek::MutexLock guard(settingsLock);
  return Settings();
}

void SetUpdateQuerySettings(const UpdateQuerySettings& settings) {
  vek::MutexLock guard(settingsLock);
  Settings() = settings;
}

std::string RequestUrl() { return GetUpdateQuerySettings().requestUrl; }

std::string BuildUpdateEnvelope(int installedId, std::time_t now, const UpdateQuerySettings& settings) {
  cJSON* request = cJSON_CreateObject();
  cJSON_AddStringToObject(request, "r", "client/mobile-update");
  cJSON* params = cJSON_AddObjectToObject(request, "params");
  cJSON_AddNumberToObject(params, "client_version", installedId);
  cJSON_AddStringToObject(params, "os_type", "4");
  cJSON_AddStringToObject(params, "sn", "test");
  cJSON* list = cJSON_CreateArray();
  cJSON_AddItemToArray(list, request);
  const std::string body = Base64Encode(Compact(list));

  const std::string time = std::to_string(static_cast<long long>(now));
  cJSON* envelope = cJSON_CreateObject();
  cJSON* head = cJSON_AddObjectToObject(envelope, "head");
  cJSON_AddStringToObject(head, "version", "1.0");
  cJSON_AddStringToObject(head, "sign", Md5String(settings.pid + time + body + settings.key).c_str());
  cJSON_AddStringToObject(head, "pid", settings.pid.c_str());
  cJSON_AddStringToObject(head, "time", time.c_str());
  cJSON_AddStringToObject(envelope, "body", body.c_str());
  return AnsiToUtf8(Compact(envelope));
}

std::shared_ptr<UpdateInfoHandler> BuildUpdateRequest(int installedId) {
  const UpdateQuerySettings settings = GetUpdateQuerySettings();
  auto handler = std::make_shared<UpdateInfoHandler>(installedId, settings.requestUrl,
                                                     BuildUpdateEnvelope(installedId, std::time(nullptr), settings));
  SubmitRequest(handler);
  return handler;
}

}  // namespace vekupdate
