#include "updater/net/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/win/file.h"

namespace vekupdate {

namespace {

std::atomic<bool> g_abortAll{false};
std::mutex g_clientsLock;
std::set<HttpClient*>& Clients() {
  static auto* clients = new std::set<HttpClient*>;  // clients may outlive static destruction
  return *clients;
}
std::mutex g_caLock;
std::string g_caFile;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

}  // namespace

struct HttpClient::Transfer {
  HttpClient* owner = nullptr;
  CURL* curl = nullptr;
  std::string* text = nullptr;
  std::FILE* file = nullptr;
  bool resumed = false;      // a range was asked for
  bool checkedStatus = false;
  bool writeFailed = false;
  const Progress* progress = nullptr;

  bool Aborted() const { return g_abortAll.load() || (owner != nullptr && owner->aborted_.load()); }
};

namespace {

size_t OnWriteText(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->owner == nullptr || t->text == nullptr) return 0;
  t->text->append(data, size * count);
  return size * count;
}

size_t OnWriteFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t == nullptr || t->owner == nullptr || t->file == nullptr) return 0;
  if (!t->checkedStatus) {
    t->checkedStatus = true;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (t->resumed && status != 206) {
      // The server sent the whole file, not the rest: start the file again.
      std::fflush(t->file);
      if (::ftruncate(::fileno(t->file), 0) != 0) {
        t->writeFailed = true;
        return 0;
      }
      std::fseek(t->file, 0, SEEK_SET);
    }
  }
  size_t written = std::fwrite(data, 1, size * count, t->file);
  if (written != size * count) t->writeFailed = true;
  return written;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  if (t->Aborted()) return 1;  // ends the transfer (42, reported as 28)
  const double expected = static_cast<double>(total);
  if (t->progress != nullptr && *t->progress && (expected <= -0.1 || expected >= 0.1))
    (*t->progress)(static_cast<double>(now) / expected * 100.0);
  return 0;
}

}  // namespace

HttpClient::HttpClient() {
  GlobalInit();
  curl_ = curl_easy_init();
  std::lock_guard<std::mutex> guard(g_clientsLock);
  Clients().insert(this);
}

HttpClient::~HttpClient() {
  {
    std::lock_guard<std::mutex> guard(g_clientsLock);
    Clients().erase(this);
  }
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void HttpClient::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_caLock);
  g_caFile = path;
}

void HttpClient::Abort() {
  if (curl_ != nullptr) aborted_.store(true);
}

void HttpClient::AbortAll() {
  g_abortAll.store(true);
  std::lock_guard<std::mutex> guard(g_clientsLock);
  for (HttpClient* client : Clients()) client->Abort();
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
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  std::string caFile;
  {
    std::lock_guard<std::mutex> guard(g_caLock);
    caFile = g_caFile;
  }
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  // The progress callback always runs: it is where an abort reaches the transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // An aborted client (or any client after AbortAll) starts nothing: its transfers fail at once.
  if (t.Aborted()) {
    lastError_ = CURLE_OPERATION_TIMEDOUT;
    return false;
  }
  CURLcode result = curl_easy_perform(curl);
  if (result == CURLE_ABORTED_BY_CALLBACK) result = CURLE_OPERATION_TIMEDOUT;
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
      t.resumed = true;
    }
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page never reaches the file
  bool ok = Perform(url, t);
  if (std::fclose(file) != 0 || t.writeFailed) ok = false;
  return ok;
}

}  // namespace vekupdate
