// The run's signed service request: the request document, its log line and its reply envelope.
#include "client/server/signed_requester.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "client/core/base64_text.h"
#include "client/core/log.h"
#include "client/core/loopback_address.h"
#include "client/core/program_config.h"
#include "client/core/request_credentials.h"
#include "client/core/signed_in_session.h"
#include "client/core/string_util.h"
#include "client/db/user_tables.h"
#include "client/server/reply_envelope.h"
#include "client/server/srv_interface.h"

namespace {

const char kNetworkError[] = "网络异常, 请重试";

// Adds one parameter item to the parameters object; false when the item is malformed.
bool AddParam(cJSON* params, const CString& item) {
  std::vector<CString> pieces;
  CStringUtil::SplitByCharKeepEmpty(item, '\x01', pieces);
  if (!pieces.empty() && pieces.back().IsEmpty()) pieces.pop_back();
  if (pieces.empty() || pieces.size() > 3 || pieces[0].IsEmpty()) return false;
  const CString& name = pieces[0];
  if (pieces.size() == 1) {
    cJSON_AddItemToObject(params, name.GetString(), cJSON_CreateString(""));
    return true;
  }
  const CString& value = pieces[1];
  if (pieces.size() == 2) {
    cJSON_AddItemToObject(params, name.GetString(),
                          cJSON_CreateString(CStringUtil::AnsiToUtf8String(value).GetString()));
    return true;
  }
  int type = std::atoi(pieces[2].GetString());
  switch (type) {
    case cJSON_String:
      cJSON_AddItemToObject(params, name.GetString(),
                            cJSON_CreateString(CStringUtil::AnsiToUtf8String(value).GetString()));
      break;
    case cJSON_Number:
      // The number keeps its fraction: "3.5000" is 3.5, "7" is 7; no digits give 0.
      cJSON_AddItemToObject(params, name.GetString(), cJSON_CreateNumber(std::strtod(value.GetString(), nullptr)));
      break;
    case cJSON_Array:
    case cJSON_Object: {
      cJSON* parsed = cJSON_Parse(value.GetString());
      if (parsed == nullptr) return false;
      cJSON_AddItemToObject(params, name.GetString(), parsed);
      break;
    }
    default:
      break;  // other types are left out
  }
  return true;
}

// Parameters the request log shows by their length only: what the user writes to the service
// (feedback text, contact details).
const char* const kUnloggedParams[] = {"feedback_content", "contact"};

// The request as the log shows it: the unlogged parameters replaced by their length.
CString LoggedRequest(const cJSON* inner) {
  cJSON* copy = cJSON_Duplicate(inner, 1);
  cJSON* params = cJSON_GetObjectItemCaseSensitive(copy, "params");
  for (const char* name : kUnloggedParams) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(params, name);
    if (!cJSON_IsString(item) || item->valuestring == nullptr) continue;
    const std::string length = "(" + std::to_string(std::strlen(item->valuestring)) + " bytes)";
    cJSON_ReplaceItemInObjectCaseSensitive(params, name, cJSON_CreateString(length.c_str()));
  }
  char* printed = cJSON_PrintUnformatted(copy);
  CString text = printed != nullptr ? printed : "";
  cJSON_free(printed);
  cJSON_Delete(copy);
  return text;
}

void AddDefault(cJSON* params, const char* name, const std::string& value) {
  if (cJSON_GetObjectItem(params, name) == nullptr) cJSON_AddStringToObject(params, name, value.c_str());
}

// The run's base address of the signed requests (before the test port), filled and moved to TLS
// in one step under the memo's lock; with no configuration, the address file's each time.
CString ServiceBaseAddress(const ProgramConfigRecord* config) {
  int env = GetEnvType();
  const auto fill = [env, config](CString& name) {
    if (name.IsEmpty()) name = CSrvInterface::GetServerName(config);
    // Production environments are reached over TLS; only the test environment keeps its address,
    // and so does a service on this machine (nothing sent to it leaves the machine).
    if ((env == 2 || env == 3) && !IsLoopbackAddress(name)) name.Replace("http://", "https://");
  };
  CString base;
  if (config == nullptr) {
    fill(base);
    return base;
  }
  config->requestBase.Update([&fill, &base](CString& name) {
    fill(name);
    base = name;
  });
  return base;
}

}  // namespace

void SignedRequester::MakeRequestHead(RequestHead& head, const ProgramConfig& config) {
  head.version = "1.0";
  head.pid = config.requestPid;
  head.time = static_cast<int>(std::time(nullptr));
  head.key = config.requestKey;
}

bool SignedRequester::Send(const CString& route, std::vector<CString> params, CString& body, int& code,
                           CString& msg) const {
  const ProgramConfig config = inputs_.config != nullptr ? inputs_.config->Get() : ProgramConfig();
  body = "";
  RequestHead head;
  MakeRequestHead(head, config);

  cJSON* paramsJson = cJSON_CreateObject();
  for (const CString& item : params) {
    if (!AddParam(paramsJson, item)) {
      VEK_LOG(LOG_ERROR, "Error in split item:%s", RedactSecrets(item.GetString()).c_str());
    }
  }
  AddDefault(paramsJson, "system", "4");
  AddDefault(paramsJson, "global_client_version", config.version);
  AddDefault(paramsJson, "sn", "test");

  cJSON* inner = cJSON_CreateObject();
  cJSON_AddStringToObject(inner, "r", route.GetString());
  cJSON_AddItemToObject(inner, "params", paramsJson);
  char* printed = cJSON_PrintUnformatted(inner);
  CString innerText = printed != nullptr ? printed : "";
  cJSON_free(printed);
  CString logText = LoggedRequest(inner);
  cJSON_Delete(inner);
  CString bodyText = Base64Text::Base64EncodeString("[" + innerText + "]");

  const std::string token = inputs_.session != nullptr ? inputs_.session->Token() : std::string();
  if (!token.empty()) logText.Replace(token.c_str(), "");
  if (!route.IsEmpty()) logText.Replace(route, "");
  VEK_LOG(LOG_INFO, "send request start:%s, %s", route.GetString(), RedactSecrets(logText.GetString()).c_str());

  CString timeText;
  timeText.Format("%d", head.time);
  CString sign = CStringUtil::Md5Hex(head.pid + timeText + bodyText + head.key);
  sign.MakeLower();

  cJSON* document = cJSON_CreateObject();
  cJSON_AddStringToObject(document, "body", bodyText.GetString());
  cJSON* headJson = cJSON_AddObjectToObject(document, "head");
  cJSON_AddStringToObject(headJson, "version", head.version.GetString());
  cJSON_AddStringToObject(headJson, "sign", sign.GetString());
  cJSON_AddStringToObject(headJson, "pid", head.pid.GetString());
  cJSON_AddNumberToObject(headJson, "time", head.time);

  const CString base = ServiceBaseAddress(inputs_.config);
  CString url;
  url.Format("%s/%s", RequestCredentials::ApplyTestPort(base, config), route);
  CString replyText = CSrvInterface().Request(url, document, inputs_.openers, base, inputs_.network, inputs_.config);
  cJSON_Delete(document);

  const ReplyEnvelope reply = ParseReplyEnvelope(replyText.GetString(), static_cast<size_t>(replyText.GetLength()));
  if (reply.fault == ReplyEnvelope::kNotJson) {
    VEK_LOG(LOG_ERROR, "Request fail:%s, Register Json nil, %s, [%d] ", route.GetString(),
            RedactSecrets(replyText.GetString()).c_str(), reply.parseError);
    msg = kNetworkError;
    code = -9999;
    return false;
  }
  if (reply.fault == ReplyEnvelope::kNoEnvelope) {
    VEK_LOG(LOG_ERROR, "Request fail:%s, fail to validate return json", route.GetString());
    msg = kNetworkError;
    code = -9999;
    return false;
  }
  body = reply.body.c_str();
  code = reply.code;
  if (code != 0 && reply.hasMsg) {
    if (reply.msgIsText) msg = reply.msg.c_str();
    if (msg.IsEmpty()) msg.Format("errCode: %d", code);
    VEK_LOG(LOG_ERROR, "Request fail:%s, Return Code = %d, Return Message = %s ", route.GetString(), code,
            msg.GetString());
    msg = CStringUtil::Utf8ToAnsiString(msg.GetString());
  }
  return true;
}
