#include "client/server/http_client.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/win/file.h"

namespace {

std::atomic<bool> g_stopAll{false};
std::atomic<std::size_t> g_live{0};

// The process's CA setting; never destroyed, as transfers of workers may outlive the exit handlers.
struct TlsSettings {
  std::mutex lock;
  std::string caFile;
};
TlsSettings& Tls() {
  static auto* settings = new TlsSettings;
  return *settings;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool IsHttps(const std::string& url) { return url.size() >= 8 && ::strncasecmp(url.c_str(), "https://", 8) == 0; }

}  // namespace

struct HttpClient::Transfer {
  HttpClient* owner = nullptr;
  CURL* curl = nullptr;
  std::string* text = nullptr;
  std::FILE* file = nullptr;
  curl_off_t resumeFrom = 0;  // a range was asked for from here
  bool checkedStatus = false;
  bool writeFailed = false;
  const Progress* progress = nullptr;

  bool Aborted() const { return g_stopAll.load() || owner == nullptr || owner->aborted_.load(); }
  // The bytes of the file before this answer's: the partial file when the server sent the rest.
  curl_off_t Before() const {
    if (resumeFrom == 0) return 0;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 206 ? resumeFrom : 0;
  }
};

namespace {

size_t OnWriteText(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->text == nullptr || t->Aborted()) return 0;
  t->text->append(data, size * count);
  return size * count;
}

size_t OnWriteFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->file == nullptr || t->Aborted()) return 0;  // a short count ends the transfer
  if (!t->checkedStatus) {
    t->checkedStatus = true;
    if (t->resumeFrom > 0 && t->Before() == 0) {
      // The server sent the whole file, not the rest: start the file again.
      std::fflush(t->file);
      if (::ftruncate(::fileno(t->file), 0) != 0) {
        t->writeFailed = true;
        return 0;
      }
      std::fseek(t->file, 0, SEEK_SET);
    }
  }
  const size_t written = std::fwrite(data, 1, size * count, t->file);
  if (written != size * count) {
    std::printf("erro:save file data exception.\n");
    t->writeFailed = true;
    return 0;
  }
  return written;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t->Aborted()) return 1;  // non-zero ends the transfer (reported as 28)
  if (total > 0 && t->progress != nullptr && *t->progress) {
    const curl_off_t before = t->Before();
    (*t->progress)(static_cast<double>(now + before) / static_cast<double>(total + before) * 100.0);
  }
  return 0;
}

}  // namespace

HttpClient::HttpClient() {
  GlobalInit();
  curl_ = curl_easy_init();
  g_live.fetch_add(1);
}

HttpClient::~HttpClient() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
  g_live.fetch_sub(1);
}

void HttpClient::StopAll(bool stop) { g_stopAll.store(stop); }

bool HttpClient::AllStopped() { return g_stopAll.load(); }

std::size_t HttpClient::LiveCount() { return g_live.load(); }

void HttpClient::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(Tls().lock);
  Tls().caFile = path;
}

void HttpClient::ApplyPolicy(void* handle, const std::string& url) {
  auto* curl = static_cast<CURL*>(handle);
  std::string ca;
  {
    std::lock_guard<std::mutex> lock(Tls().lock);
    ca = Tls().caFile;
  }
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves the web (no file:, ftp: or other protocols the library knows), and
  // never takes a request that began on https back to plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
}

bool HttpClient::Perform(const std::string& url, Transfer& t) {
  auto* curl = static_cast<CURL*>(curl_);
  httpStatus_ = 0;
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, dnsCacheTimeout_);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit_);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedTime_);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  ApplyPolicy(curl, url);
  // The progress callback always runs: it is where a stop reaches a transfer that stalls.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // An aborted client (or any client while the stop switch is set) starts nothing.
  if (t.Aborted()) {
    lastError_ = CURLE_OPERATION_TIMEDOUT;
    return false;
  }
  CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK && t.Aborted()) result = CURLE_OPERATION_TIMEDOUT;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus_);
  lastError_ = result;
  return result == CURLE_OK;
}

std::string HttpClient::Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers) {
  return Text(url, headers, &body);
}

std::string HttpClient::Get(const std::string& url, const std::vector<std::string>& headers) {
  return Text(url, headers, nullptr);
}

std::string HttpClient::Text(const std::string& url, const std::vector<std::string>& headers, const std::string* body) {
  std::string result;
  if (curl_ == nullptr) return result;
  auto* curl = static_cast<CURL*>(curl_);
  curl_easy_reset(curl);
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  Transfer t;
  t.owner = this;
  t.curl = curl;
  t.text = &result;
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteText);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  Perform(url, t);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return result;
}

bool HttpClient::DownloadFile(const std::string& url, const std::string& path, bool resume, const Progress& progress) {
  if (curl_ == nullptr) return false;
  if (Aborted() || AllStopped()) {  // refused before the file is touched
    lastError_ = CURLE_OPERATION_TIMEDOUT;
    return false;
  }
  std::FILE* file = std::fopen(win::ResolvePath(path).c_str(), resume ? "ab" : "wb+");
  if (file == nullptr) {
    std::printf("fail to creat file.\n");
    return false;
  }
  auto* curl = static_cast<CURL*>(curl_);
  curl_easy_reset(curl);
  Transfer t;
  t.owner = this;
  t.curl = curl;
  t.file = file;
  t.progress = &progress;
  std::string range;
  if (resume) {
    std::fseek(file, 0, SEEK_END);
    const long long offset = std::ftell(file);
    if (offset > 0) {
      // A plain range request (not libcurl's resume, which fails on a 200 answer): the status
      // of the answer decides whether its bytes are appended or replace the file.
      range = std::to_string(offset) + "-";
      curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
      t.resumeFrom = offset;
    }
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page never reaches the file
  bool ok = Perform(url, t);
  if (std::fclose(file) != 0 || t.writeFailed) ok = false;
  // Only a 2xx answer is the file (a 3xx left over after the redirects is not).
  if (ok && (httpStatus_ < 200 || httpStatus_ > 299)) {
    lastError_ = CURLE_HTTP_RETURNED_ERROR;
    ok = false;
  }
  return ok;
}
