#include "platform/http/http_client.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace {

std::atomic<bool> g_stopAll{false};
std::atomic<std::size_t> g_live{0};

// The process's CA setting; never destroyed, as transfers of workers may outlive the exit handlers.
// It lives in the library's own storage, not on the heap: a program that loads a library on this
// client and unloads it again (the telemetry relay and libtlm.so) leaves nothing allocated behind.
struct TlsSettings {
  vek::Mutex lock;
  std::string caFile GUARDED_BY(lock);
};
TlsSettings& Tls() {
  alignas(TlsSettings) static unsigned char storage[sizeof(TlsSettings)];
  static TlsSettings* settings = new (storage) TlsSettings;
  return *settings;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool IsHttps(const std::string& url) { return url.size() >= 8 && ::strncasecmp(url.c_str(), "https://", 8) == 0; }

// The lists and the form a transfer hands the handle, freed when it ends.
struct Owned {
  curl_slist* headers = nullptr;
  curl_slist* connectTo = nullptr;
  curl_mime* form = nullptr;
  ~Owned() {
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
    curl_mime_free(form);
  }
};

}  // namespace

struct HttpClient::Transfer {
  HttpClient* owner = nullptr;
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  CURL* curl = nullptr;
  bool checkedStatus = false;

  bool Stopped() const {
    return request->stoppable && (g_stopAll.load() || owner == nullptr || owner->aborted_.load());
  }
  bool Ends() const { return Stopped() || (request->cancelled && request->cancelled()); }
  // The bytes of the file before this answer's: the partial file when the server sent the rest.
  curl_off_t Before() const {
    if (request->resumeFrom <= 0) return 0;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 206 ? request->resumeFrom : 0;
  }
};

namespace {

size_t OnWriteText(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->Ends()) return 0;
  const size_t n = size * count;
  if (t->request->discardBody) return n;
  std::string& body = t->response->body;
  if (n > t->request->bodyLimit || body.size() > t->request->bodyLimit - n) {
    t->response->truncated = true;
    return 0;  // a short count ends the transfer
  }
  body.append(data, n);
  return n;
}

size_t OnWriteFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->Ends()) return 0;
  std::FILE* file = t->request->file;
  if (!t->checkedStatus) {
    t->checkedStatus = true;
    if (t->request->resumeFrom > 0 && t->Before() == 0) {
      // The server sent the whole file, not the rest: start the file again.
      std::fflush(file);
      if (::ftruncate(::fileno(file), 0) != 0) {
        t->response->writeFailed = true;
        return 0;
      }
      std::fseek(file, 0, SEEK_SET);
    }
  }
  const size_t written = std::fwrite(data, 1, size * count, file);
  if (written != size * count) {
    std::printf("erro:save file data exception.\n");
    t->response->writeFailed = true;
    return 0;
  }
  return written;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t upTotal, curl_off_t upNow) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t->Ends()) return 1;  // non-zero ends the transfer
  if (t->request->downloadProgress) {
    const curl_off_t before = total > 0 ? t->Before() : 0;
    t->request->downloadProgress(total > 0 ? total + before : 0, now + before);
  }
  if (t->request->uploadProgress) t->request->uploadProgress(upTotal, upNow);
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

std::string HttpClient::ErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

bool HttpClient::InitLibrary() { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; }

void HttpClient::CleanupLibrary() { curl_global_cleanup(); }

void HttpClient::SetCaFile(const std::string& path) {
  vek::MutexLock lock(Tls().lock);
  Tls().caFile = path;
}

void HttpClient::ApplyPolicy(void* handle, const std::string& url) {
  auto* curl = static_cast<CURL*>(handle);
  std::string ca;
  {
    vek::MutexLock lock(Tls().lock);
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

void HttpClient::Perform(const HttpRequest& r, HttpResponse& response) {
  response = HttpResponse{};
  if (curl_ == nullptr) {
    response.error = CURLE_FAILED_INIT;
    return;
  }
  auto* curl = static_cast<CURL*>(curl_);
  curl_easy_reset(curl);  // the connection and DNS caches stay
  Transfer t;
  t.owner = this;
  t.request = &r;
  t.response = &response;
  t.curl = curl;
  // A stopped client (or any stoppable request while the stop switch is set) starts nothing.
  if (t.Stopped()) {
    response.error = CURLE_OPERATION_TIMEDOUT;
    return;
  }
  Owned owned;
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (r.timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  if (r.connectTimeoutMs > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, r.dnsCacheSeconds);
  if (r.lowSpeedLimit > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, r.lowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, r.lowSpeedTime);
  }
  if (r.followRedirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, r.maxRedirects);
  }
  if (r.freshConnect) curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  if (r.forbidReuse) curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  if (r.bufferSize > 0) curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, r.bufferSize);
  if (!r.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, r.userAgent.c_str());
  if (!r.cookieFile.empty()) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, r.cookieFile.c_str());
  for (const std::string& h : r.headers) owned.headers = curl_slist_append(owned.headers, h.c_str());
  if (owned.headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, owned.headers);
  for (const std::string& e : r.connectTo) owned.connectTo = curl_slist_append(owned.connectTo, e.c_str());
  if (owned.connectTo != nullptr) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, owned.connectTo);
  ApplyPolicy(curl, r.url);

  CURLcode result = CURLE_OK;
  if (!r.form.empty()) {
    owned.form = curl_mime_init(curl);
    for (const HttpFormPart& p : r.form) {
      curl_mimepart* part = curl_mime_addpart(owned.form);
      curl_mime_name(part, p.name.c_str());
      if (!p.file) {
        curl_mime_data(part, p.value.data(), p.value.size());
      } else if (CURLcode rc = curl_mime_filedata(part, win::ResolvePath(p.value).c_str()); rc != CURLE_OK) {
        result = rc;
      }
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, owned.form);
  } else if (r.post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  }
  if (r.postRedirectAll) curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));

  std::string range;
  if (r.file != nullptr) {
    if (r.resumeFrom > 0) {
      // A plain range request (not libcurl's resume, which fails on a 200 answer): the status
      // of the answer decides whether its bytes are appended or replace the file.
      range = std::to_string(r.resumeFrom) + "-";
      curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    }
    if (r.failOnError) curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page never reaches the file
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteFile);
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteText);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // The progress callback always runs: it is where a stop reaches a transfer that stalls.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  if (result == CURLE_OK) {
    result = curl_easy_perform(curl);
    if (result != CURLE_OK && t.Stopped()) result = CURLE_OPERATION_TIMEDOUT;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  }
  response.error = result;
  // Nothing of this request's lists stays on the handle past their end; the list of cookie files
  // is the library's own and a reset would lose it, so it is emptied first.
  if (!r.cookieFile.empty()) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr);
  curl_easy_reset(curl);
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
  HttpResponse response;
  Perform(request, response);
  Keep(response);
  return response;
}

HttpRequest HttpClient::Defaults(const std::string& url) const {
  HttpRequest r;
  r.url = url;
  r.timeoutMs = timeout_ * 1000;
  r.connectTimeoutMs = connectTimeout_ * 1000;
  r.dnsCacheSeconds = dnsCacheTimeout_;
  r.lowSpeedLimit = lowSpeedLimit_;
  r.lowSpeedTime = lowSpeedTime_;
  r.followRedirects = true;
  r.maxRedirects = 5;
  r.userAgent = "libcurl-agent/1.0";
  r.stoppable = true;
  return r;
}

std::string HttpClient::Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers) {
  HttpRequest r = Defaults(url);
  r.headers = headers;
  r.post = true;
  r.body = body;
  r.postRedirectAll = true;
  return Send(r).body;
}

std::string HttpClient::Get(const std::string& url, const std::vector<std::string>& headers) {
  HttpRequest r = Defaults(url);
  r.headers = headers;
  return Send(r).body;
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
  HttpRequest r = Defaults(url);
  r.file = file;
  r.failOnError = true;
  if (resume) {
    std::fseek(file, 0, SEEK_END);
    r.resumeFrom = std::ftell(file);
    if (r.resumeFrom < 0) r.resumeFrom = 0;
  }
  if (progress) {
    r.downloadProgress = [&progress](long long total, long long now) {
      if (total > 0) progress(static_cast<double>(now) / static_cast<double>(total) * 100.0);
    };
  }
  HttpResponse response = Send(r);
  bool ok = response.ok();
  if (std::fclose(file) != 0 || response.writeFailed) ok = false;
  // Only a 2xx answer is the file (a 3xx left over after the redirects is not).
  if (ok && (httpStatus_ < 200 || httpStatus_ > 299)) {
    lastError_ = CURLE_HTTP_RETURNED_ERROR;
    ok = false;
  }
  return ok;
}
