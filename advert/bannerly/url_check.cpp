#include "advert/bannerly/url_check.h"

#include "advert/bannerly/bannerly_log.h"
#include "platform/http/http_client.h"

bool CheckUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    BANNERLY_DEBUG("CheckUrl: not an http or https address");
    return false;
  }
  HttpClient http;
  if (!http.Ready()) return false;
  HttpRequest request;
  request.url = url;
  request.userAgent = "InetURL:/1.0";
  request.connectTimeoutMs = 5000;
  request.timeoutMs = 10000;
  request.freshConnect = true;
  request.bodyLimit = 0;  // the status line is all that is wanted: the body ends the transfer
  const HttpResponse response = http.Send(request);
  const long status = response.status;
  if (!response.ok() && !response.truncated) {
    BANNERLY_DEBUG("CheckUrl fail");
    return false;
  }
  BANNERLY_DEBUG("CheckUrl Return HTTP Status Codes:%ld", status);
  return status == 200 || status == 302;
}
