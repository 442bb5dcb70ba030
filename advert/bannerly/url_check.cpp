#include "advert/bannerly/url_check.h"

#include <curl/curl.h>

#include "advert/bannerly/bannerly_log.h"

namespace {

// The status line is all that is wanted: the body ends the transfer at its first bytes.
size_t StopAtBody(char*, size_t, size_t, void*) { return 0; }

}  // namespace

bool CheckUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    BANNERLY_DEBUG("CheckUrl: not an http or https address");
    return false;
  }
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "InetURL:/1.0");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, StopAtBody);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR) {
    BANNERLY_DEBUG("CheckUrl fail");
    return false;
  }
  BANNERLY_DEBUG("CheckUrl Return HTTP Status Codes:%ld", status);
  return status == 200 || status == 302;
}
