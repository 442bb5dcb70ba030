#pragma once
// Tests only: one signed request to a fake service on loopback, as the client sends it, and the
// envelope's code and body.
#include <cJSON.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <utility>

#include "tools/fakeservice/signed_service.h"

namespace fake_test {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The reply's code (-1 when there is no reply) and its body (null when it has none).
inline std::pair<int, Json> AskSigned(int port, const std::string& route, const std::string& params, int timeoutSeconds = 10) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(timeoutSeconds, 0);
  auto res = client.Post(("/" + route).c_str(), fake::SignedService::MakeRequest(route, params, 1700000000),
                         "application/json");
  if (!res || res->body.size() < 2) return {-1, Json(nullptr, &cJSON_Delete)};
  Json envelope(cJSON_Parse(res->body.substr(1, res->body.size() - 2).c_str()), &cJSON_Delete);
  const cJSON* code = cJSON_GetObjectItem(envelope.get(), "code");
  cJSON* body = cJSON_DetachItemFromObject(envelope.get(), "body");
  return {cJSON_IsNumber(code) ? code->valueint : -1, Json(body, &cJSON_Delete)};
}

}  // namespace fake_test
