/*
 * Runs blocking HTTP transfers with libcurl, into a string or a file, and lets other threads end
 * them. Get and DownloadFile reset the reused handle, set their own write callback and a Transfer
 * on the stack, then call Perform, which adds the common options and runs the request. The
 * callbacks reach the downloader through that Transfer and check its cancel flag and the
 * process-wide stop flag. A registry under a lock tracks the live objects.
 */
#include "client/server/curl_downloader.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "client/core/log.h"
#include "client/server/curl_ex.h"
#include "platform/win/file.h"

namespace {

// Declared in this order so that the stop flag goes first at exit: an object destroyed after it
// finds its weak reference empty and leaves the registry alone.
std::mutex g_registryLock;
// Holds plain pointers and owns nothing; the constructor adds an object and the destructor takes
// it out, both under g_registryLock.
std::set<CurlDownloader*> g_registry;
// Downloaders keep only a weak reference, so its expiry tells them that the static objects are
// being torn down.
std::shared_ptr<std::atomic<bool>> g_stopFlag = std::make_shared<std::atomic<bool>>(false);

}  // namespace

// State of one request, handed to the callbacks as their user pointer. It lives on the caller's
// stack, so it is valid only until Perform returns.
struct CurlDownloader::Transfer {
  CurlDownloader* owner = nullptr;
  std::FILE* file = nullptr;
  std::string* text = nullptr;
  const Progress* progress = nullptr;
  curl_off_t offset = 0;
  bool writeFailed = false;

  // Either flag ends the transfer: the object's own, or the one StopAll sets for all. An expired
  // stop flag does not count as cancelled here; Perform is what refuses to start without one.
  bool Cancelled() const {
    if (owner == nullptr || owner->cancel_.load()) return true;
    auto flag = owner->stopFlag_.lock();
    return flag && flag->load();
  }
};

namespace {

// libcurl treats any count other than the one it offered as a write error, so returning 0 ends the
// transfer.
size_t OnWriteText(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlDownloader::Transfer*>(user);
  if (t == nullptr || t->text == nullptr || t->Cancelled()) return 0;
  t->text->append(data, size * count);
  return size * count;
}

size_t OnWriteFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlDownloader::Transfer*>(user);
  if (t == nullptr || t->file == nullptr || t->Cancelled()) return 0;  // short count: abort
  size_t written = std::fwrite(data, 1, size * count, t->file);
  if (written != size * count) {
    std::printf("erro:save file data exception.\n");
    t->writeFailed = true;
    return 0;
  }
  return written;
}

// On a resumed download libcurl counts only the remaining bytes, so the offset is added to both
// sides: 300 bytes on disk, 700 to come and 200 received gives 500 / 1000, or 50 percent. With an
// unknown total, which libcurl gives as 0, nothing is reported.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<CurlDownloader::Transfer*>(user);
  if (t->Cancelled()) return 1;  // non-zero ends the transfer
  if (total > 0 && t->progress != nullptr && *t->progress) {
    (*t->progress)(static_cast<double>(now + t->offset) / static_cast<double>(total + t->offset) * 100.0);
  }
  return 0;
}

}  // namespace

CurlDownloader::CurlDownloader() : curl_(curl_easy_init()), stopFlag_(g_stopFlag) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  g_registry.insert(this);
}

CurlDownloader::~CurlDownloader() {
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
  if (!stopFlag_.expired()) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_registry.erase(this);
  }
}

// The flag stays set: with true, running transfers end at their next callback and new ones are
// refused until it is called with false.
void CurlDownloader::StopAll(bool stop) {
  if (g_stopFlag) g_stopFlag->store(stop);
}

bool CurlDownloader::AllStopped() { return g_stopFlag && g_stopFlag->load(); }

std::size_t CurlDownloader::LiveCount() {
  std::lock_guard<std::mutex> lock(g_registryLock);
  return g_registry.size();
}

// Must follow the caller's curl_easy_reset, which would wipe these options. True means that
// libcurl finished without error; judging the HTTP status is left to the caller.
bool CurlDownloader::Perform(const CString& url, Transfer& t) {
  auto* curl = static_cast<CURL*>(curl_);
  httpStatus_ = 0;
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, dnsCacheTimeout_);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit_);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedTime_);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects have a protocol list of their own, so that an answer cannot lead the client to
  // another scheme such as file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_URL, url.GetString());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  CCurlEx::ApplyTls(curl);  // the client's CA bundle and certificate checks
  // The progress callback always runs, so that the cancel flag ends a transfer that stalls.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Holding the shared pointer keeps the stop flag alive for the whole transfer.
  auto flag = stopFlag_.lock();
  if (!flag || flag->load()) {
    resultCode_ = CURLE_OPERATION_TIMEDOUT;
    return false;
  }
  resultCode_ = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus_);
  if (resultCode_ != CURLE_OK) {
    VEK_LOG(LOG_WARNING, "Download failed: %s", curl_easy_strerror(static_cast<CURLcode>(resultCode_)));
  }
  return resultCode_ == CURLE_OK;
}

std::string CurlDownloader::Get(const CString& url, const std::vector<CString>& headers) {
  std::string result;
  if (curl_ == nullptr) return result;
  auto* curl = static_cast<CURL*>(curl_);
  curl_easy_reset(curl);
  curl_slist* list = nullptr;
  for (const CString& h : headers) list = curl_slist_append(list, h.GetString());
  Transfer t;
  t.owner = this;
  t.text = &result;
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_POSTREDIR, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteText);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  Perform(url, t);
  // libcurl keeps the pointer to the header list without copying it, so the list must outlive
  // Perform and be detached from the handle before it is freed.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return result;
}

bool CurlDownloader::DownloadFile(const CString& url, const CString& path, bool resume, const Progress& progress) {
  // Tested before fopen, because opening with "wb+" would already empty an existing file.
  if (Stopped()) {
    resultCode_ = CURLE_ABORTED_BY_CALLBACK;
    return false;
  }
  std::string local = win::ResolvePath(path.str());
  std::FILE* file = std::fopen(local.c_str(), resume ? "ab" : "wb+");
  if (file == nullptr) {
    std::printf("fail to creat file.\n");
    return false;
  }
  if (curl_ == nullptr) {
    std::fclose(file);
    return false;
  }
  auto* curl = static_cast<CURL*>(curl_);
  curl_easy_reset(curl);
  Transfer t;
  t.owner = this;
  t.file = file;
  t.progress = &progress;
  if (resume) {
    // The position after opening in append mode is not guaranteed to be the end, so it is moved
    // there before ftell gives the size. An empty file has offset 0 and is requested whole.
    std::fseek(file, 0, SEEK_END);
    t.offset = std::ftell(file);
    if (t.offset > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, t.offset);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an error page never reaches the file
  bool ok = Perform(url, t);
  // fclose writes out what is still buffered, so a full disk may show only here; it also has to
  // come before the caller reads the file.
  if (std::fclose(file) != 0) ok = false;
  // Only a 2xx answer is the file (a 3xx left over after the redirects is not).
  if (ok && (httpStatus_ < 200 || httpStatus_ > 299)) ok = false;
  return ok && !t.writeFailed;
}
