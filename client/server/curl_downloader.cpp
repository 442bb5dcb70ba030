#include "client/server/curl_downloader.h"

#include <curl/curl.h>

#include <cstdio>

#include "client/core/log.h"
#include "platform/win/file.h"

namespace {

std::atomic<bool> g_stopAll{false};

struct Transfer {
  std::FILE* file = nullptr;
  const std::atomic<bool>* stop = nullptr;
  const CurlDownloader::Progress* progress = nullptr;
  curl_off_t offset = 0;
};

bool Stopping(const Transfer* t) { return t->stop->load() || g_stopAll.load(); }

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (Stopping(t)) return 0;  // anything short of the chunk ends the transfer
  return std::fwrite(data, size, count, t->file) * size;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (Stopping(t)) return 1;
  if (total > 0 && t->progress != nullptr && *t->progress) {
    (*t->progress)(static_cast<double>(now + t->offset) / static_cast<double>(total + t->offset) * 100.0);
  }
  return 0;
}

}  // namespace

void CurlDownloader::StopAll(bool stop) { g_stopAll = stop; }

bool CurlDownloader::Download(const CString& url, const CString& path, bool append, const Progress& progress) {
  if (Stopped() || g_stopAll) return false;
  std::string local = win::ResolvePath(path.str());
  Transfer t;
  t.stop = &stop_;
  t.progress = &progress;
  t.file = std::fopen(local.c_str(), append ? "ab" : "wb");
  if (t.file == nullptr) {
    std::printf("fail to creat file.\n");
    return false;
  }
  if (append) {
    std::fseek(t.file, 0, SEEK_END);
    t.offset = std::ftell(t.file);
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    std::fclose(t.file);
    return false;
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.GetString());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 10L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  if (append && t.offset > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, t.offset);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  std::fclose(t.file);
  if (rc != CURLE_OK) VEK_LOG(LOG_WARNING, "Download failed: %s", curl_easy_strerror(rc));
  return rc == CURLE_OK;
}
