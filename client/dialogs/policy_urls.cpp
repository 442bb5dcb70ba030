/*
 * Asks the service for page addresses: the three getters differ only in route and in whether a
 * numeric "url" counts, and share AskUrl, which hands a code-0 body to ReadPageUrlBody.
 */
#include "client/dialogs/policy_urls.h"

#include <cjson/cJSON.h>

#include <vector>

#include "client/core/json_value.h"
#include "client/core/request_param.h"

namespace {

constexpr int kNoReply = -9999;

int AskUrl(const JobServices::Requests& requests, const char* route, CString& url, bool numberAllowed) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  CString body, msg;
  int code = kNoReply;
  // A failed send must not pass for success: a code of 0 becomes -9999, any other code is kept.
  if (!requests.Send(route, params, body, code, msg)) return code != 0 ? code : kNoReply;
  if (code != 0) return code;
  ReadPageUrlBody(body, numberAllowed, url);
  return 0;
}

}  // namespace

void ReadPageUrlBody(const CString& body, bool numberAllowed, CString& url) {
  cJSON* root = cJSON_Parse(body.GetString());
  // A body that is not JSON gives a null root, which these cJSON calls accept, so url stays as it
  // was.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "url");
  if (cJSON_IsString(item)) {
    url = item->valuestring;
  } else if (numberAllowed && cJSON_IsNumber(item)) {
    url = jsonvalue::ToString(item);
  }
  // Freed last, because valuestring belongs to the tree.
  cJSON_Delete(root);
}

int GetFeedbackUrl(const JobServices::Requests& requests, CString& url) {
  return AskUrl(requests, "m/policy/get-feedback-url", url, false);
}
int GetAuthUrl(const JobServices::Requests& requests, CString& url) {
  return AskUrl(requests, "m/policy/get-auth-url", url, true);
}
int GetCommentUrl(const JobServices::Requests& requests, CString& url) {
  return AskUrl(requests, "m/policy/get-comment-url", url, false);
}

bool IsWebPageAddress(const CString& url) {
  return url.Left(7).CompareNoCase("http://") == 0 || url.Left(8).CompareNoCase("https://") == 0;
}
