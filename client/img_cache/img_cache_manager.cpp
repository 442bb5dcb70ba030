/*
 * Queues picture downloads per listener and runs them one at a time on a single worker. LoadImage
 * answers from disk when it can; otherwise it files the control under a new key and queues a
 * request, which the loop takes, downloads and finishes through Complete. That calls the listener,
 * which posts the picture to the UI thread. A request stays in the pending table while it
 * downloads, so a listener that leaves meanwhile is noticed at the end.
 */
#include "client/img_cache/img_cache_manager.h"

#include <chrono>
#include <utility>

#include "client/core/data_folder.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/server/download_file.h"
#include "platform/dui/control.h"
#include "platform/win/file.h"

namespace {

// AddRequest does not wake the loop, so a request that arrives while it idles can wait up to this
// long.
constexpr int kIdleSleepMs = 1000;
constexpr int kBetweenDownloadsMs = 20;
constexpr char kCacheSuffix[] = ".png";
constexpr int kShutdownWaitMs = 5000;

// UnregisterListener takes the cache lock while holding this one, so code that runs under the
// cache lock, such as OnCacheReady, must not call Instance or UnregisterListener.
vek::Mutex g_instanceLock;
CImgCacheManager* g_instance GUARDED_BY(g_instanceLock) = nullptr;
bool g_shutDown GUARDED_BY(g_instanceLock) = false;
// Caches whose loop was still downloading at shutdown, chained: kept for their loops.
std::atomic<CImgCacheManager*> g_abandoned{nullptr};

bool IsWebAddress(const CString& url) { return url.Find("http://") >= 0 || url.Find("https://") >= 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCacheQueueInterface
// ---------------------------------------------------------------------------------------------

CCacheQueueInterface::~CCacheQueueInterface() { CImgCacheManager::UnregisterListener(this); }

// ---------------------------------------------------------------------------------------------
// CImgCacheManager
// ---------------------------------------------------------------------------------------------

CImgCacheManager* CImgCacheManager::Instance() {
  vek::MutexLock lock(g_instanceLock);
  if (g_shutDown) return nullptr;
  if (g_instance == nullptr) g_instance = new CImgCacheManager();
  return g_instance;
}

void CImgCacheManager::Shutdown() {
  CImgCacheManager* cache = nullptr;
  {
    // The cache is only detached under the lock; stopping and waiting happen outside it, so other
    // callers are not held up for the seconds the wait may take.
    vek::MutexLock lock(g_instanceLock);
    g_shutDown = true;
    cache = g_instance;
    g_instance = nullptr;
  }
  if (cache == nullptr) return;
  cache->Stop();
  // Deleting joins the worker, so it is done only once the loop is known to have ended.
  if (cache->WaitForExit(kShutdownWaitMs)) {
    delete cache;
    return;
  }
  // The loop sees the stop after its download and then touches nothing but the cache, which is
  // kept for it (and with it the worker that runs it).
  VEK_LOG(LOG_WARNING, "Image cache: a download is still running at shutdown, not waiting for it");
  // The new head links to the former one, so each abandoned cache stays reachable.
  cache->nextAbandoned_ = g_abandoned.exchange(cache);
}

void CImgCacheManager::UnregisterListener(CCacheQueueInterface* listener) {
  vek::MutexLock lock(g_instanceLock);
  if (g_instance != nullptr) g_instance->Unregister(listener);
}

void CImgCacheManager::AllowRestartForTest() {
  vek::MutexLock lock(g_instanceLock);
  g_shutDown = false;
}

CImgCacheManager::CImgCacheManager() {
  // The download loop is the one job of the cache's one worker.
  if (loop_.Start(1)) loop_.Post([this] { DownloadThreadProc(); });
}

CImgCacheManager::~CImgCacheManager() {
  Stop();
  // The loop sees the flag after its current download.
  loop_.Stop(true);
}

std::vector<std::map<int, ImgRequest>>::iterator CImgCacheManager::FindListener(CCacheQueueInterface* listener) {
  // Each element holds the requests of one listener, so the first match settles it. An empty map
  // would match nobody, which is why Complete removes emptied ones.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    for (const auto& [key, request] : *it) {
      if (request.listener == listener) return it;
    }
  }
  return pending_.end();
}

void CImgCacheManager::AddRequest(int key, const CString& url, CCacheQueueInterface* listener,
                                  TransferInputs transfer) {
  if (url.IsEmpty()) return;
  vek::RecursiveMutexLock lock(lock_);
  if (stopped_) return;
  auto element = FindListener(listener);
  if (element == pending_.end()) {
    // A new listener joins at the back, which keeps the elements in order of first request.
    pending_.push_back({{key, ImgRequest{url, listener, 0, std::move(transfer)}}});
    return;
  }
  auto found = element->find(key);
  if (found != element->end()) {
    found->second.url = url;
    found->second.transfer = std::move(transfer);
  } else {
    element->emplace(key, ImgRequest{url, listener, 0, std::move(transfer)});
  }
}

void CImgCacheManager::Unregister(CCacheQueueInterface* listener) {
  vek::RecursiveMutexLock lock(lock_);
  if (stopped_) return;
  auto element = FindListener(listener);
  if (element != pending_.end()) pending_.erase(element);
}

bool CImgCacheManager::TakeNextRequest(CString& url, int& key, CCacheQueueInterface*& listener,
                                       TransferInputs& transfer) {
  vek::RecursiveMutexLock lock(lock_);
  if (stopped_) return false;
  // The first listener is served until its map is empty: with keys 1 and 2 for A and then 3 for B,
  // the order is 1, 2, 3. The request is copied, not removed; Complete removes it.
  for (const auto& element : pending_) {
    if (element.empty()) continue;
    const auto& [firstKey, request] = *element.begin();
    if (request.url.IsEmpty()) continue;
    url = request.url;
    key = firstKey;
    listener = request.listener;
    transfer = request.transfer;
    return true;
  }
  return false;
}

void CImgCacheManager::Complete(bool failed, const CString& url, const CString& localPath, int key,
                                CCacheQueueInterface* listener) {
  vek::RecursiveMutexLock lock(lock_);
  if (stopped_) return;
  // A partial file left behind would pass the FileExists checks and be used as a finished picture.
  // This happens even when the listener has left.
  if (failed) DeleteFile(win::ResolvePath(localPath.GetString()).c_str());
  auto element = FindListener(listener);
  if (element == pending_.end()) return;
  auto found = element->find(key);
  if (found == element->end()) return;
  // Called under the cache lock, so an Unregister on another thread returns only after this call
  // has ended. The lock is recursive, so the listener may change the table from inside the call.
  listener->OnCacheReady(failed, key, url, localPath);
  // The call may have changed the table (a new request of the same listener): look again.
  element = FindListener(listener);
  if (element == pending_.end()) return;
  element->erase(key);
  if (element->empty()) pending_.erase(element);
}

void CImgCacheManager::Stop() {
  {
    // Released before sleepLock_ is taken, because Pause takes the two in the opposite order.
    vek::RecursiveMutexLock lock(lock_);
    stopped_ = true;
  }
  // Holding sleepLock_ keeps the notification from falling between Pause's check of the flag and
  // its wait, where it would be lost.
  vek::MutexLock sleep(sleepLock_);
  wake_.notify_all();
}

bool CImgCacheManager::Pause(int ms) {
  vek::MutexLock sleep(sleepLock_);
  wake_.wait_for(sleep, std::chrono::milliseconds(ms), [this]() REQUIRES(sleepLock_) {
    vek::RecursiveMutexLock lock(lock_);
    return stopped_;
  });
  vek::RecursiveMutexLock lock(lock_);
  return !stopped_;
}

bool CImgCacheManager::WaitForExit(int ms) {
  vek::MutexLock sleep(sleepLock_);
  // The flag covers a loop that ended before this wait began: the wait then returns at once.
  return exitCv_.wait_for(sleep, std::chrono::milliseconds(ms), [this]() REQUIRES(sleepLock_) { return exited_; });
}

void CImgCacheManager::DownloadThreadProc() {
  for (;;) {
    CString url;
    int key = 0;
    CCacheQueueInterface* listener = nullptr;
    TransferInputs transfer;
    // False means either nothing to do or stopped; Pause tells the two apart.
    if (!TakeNextRequest(url, key, listener, transfer)) {
      if (!Pause(kIdleSleepMs)) break;
      continue;
    }
    CString localPath = DataFolder::GetImageCachePath(url, true, kCacheSuffix);
    bool failed = false;
    // An earlier request for the same address may have stored the picture already; that counts as
    // success without a download.
    if (!LocalFiles::FileExists(localPath)) {
      failed = !CDownLoadFile::DownloadFile(url, localPath, "", 0, false, transfer);
    }
    Complete(failed, url, localPath, key, listener);
    if (!Pause(kBetweenDownloadsMs)) break;
  }
  // The loop's last use of the cache: once exited_ is seen, Shutdown goes on to delete it.
  vek::MutexLock sleep(sleepLock_);
  exited_ = true;
  exitCv_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// CImgCacheQueueInterface
// ---------------------------------------------------------------------------------------------

CImgCacheQueueInterface::CImgCacheQueueInterface(const ProgramConfigRecord* config, const NetworkTest* network,
                                                 const TransferLookups* lookups)
    : config_(config), network_(network), lookups_(lookups), generation_(std::make_shared<std::atomic<unsigned>>(0)) {}

CImgCacheQueueInterface::~CImgCacheQueueInterface() {
  // The base destructor unregisters too, but by then this class's lock and map are gone, so a call
  // from the download thread has to be ruled out here.
  CImgCacheManager::UnregisterListener(this);
  vek::MutexLock lock(listenerLock_);
  waiting_.clear();
  generation_.reset();
}

void CImgCacheQueueInterface::OnCacheReady(bool failed, int key, const CString& url, const CString& localPath) {
  vek::MutexLock lock(listenerLock_);
  ApplyImage(failed, key, url, localPath);
}

void CImgCacheQueueInterface::ApplyImage(bool failed, int key, const CString&, const CString& localPath) {
  auto found = waiting_.find(key);
  // The key is missing when ClearRequests ran after the request was queued; the picture then just
  // stays on disk.
  if (found == waiting_.end()) return;
  DuiLib::CControlUI* control = found->second;
  waiting_.erase(found);
  if (failed || localPath.IsEmpty() || control == nullptr) return;
  // The window kit belongs to the UI thread: the picture is set there, and only while this
  // listener still keeps the controls it had now.
  std::weak_ptr<std::atomic<unsigned>> alive = generation_;
  unsigned generation = generation_->load();
  CMessageWindow::Post(nullptr, [alive, generation, control, localPath] {
    auto current = alive.lock();
    if (current && current->load() == generation) control->SetBkImage(localPath.GetString());
  });
}

void CImgCacheQueueInterface::LoadImage(DuiLib::CControlUI* control, const CString& url, int width, int height) {
  // The UI-thread task window is made here, on the UI thread, before the download thread
  // needs it.
  CMessageWindow::Instance();
  if (!IsWebAddress(url)) {
    if (control != nullptr && LocalFiles::FileExists(url)) control->SetBkImage(url.GetString());
    return;
  }
  CString requestUrl = url;
  const CString domain = (config_ != nullptr ? config_->Get().hosts : ServiceHosts()).imageStoreDomain;
  if (width != 0 && height != 0 && !domain.IsEmpty() && url.Find(domain) >= 0) {
    // A style suffix is cut before the size is added: "a.png@!small" at 60 x 40 becomes
    // "a.png?x-oss-process=image/resize,m_fill,w_60,h_40".
    CString base = url;
    int style = base.Find("@!");
    if (style >= 0) base = base.Left(style);
    requestUrl.Format("%s?x-oss-process=image/resize,m_fill,w_%d,h_%d", base, width, height);
  }
  CString lower = requestUrl;
  lower.MakeLower();
  CString localPath = DataFolder::GetImageCachePath(lower, true, kCacheSuffix);
  if (LocalFiles::FileExists(localPath)) {
    if (control != nullptr) control->SetBkImage(localPath.GetString());
    return;
  }
  CImgCacheManager* cache = CImgCacheManager::Instance();
  if (cache == nullptr) return;
  int key = 0;
  {
    // The control is filed before the request is queued, or a quick download could finish and find
    // no one waiting. The lock is let go before AddRequest, since the cache lock comes before it
    // in the lock order.
    vek::MutexLock lock(listenerLock_);
    key = ++lastKey_;
    waiting_[key] = control;
  }
  cache->AddRequest(key, requestUrl, this, TransferInputs::Of(network_, config_, lookups_));
}

void CImgCacheQueueInterface::ClearRequests() {
  vek::MutexLock lock(listenerLock_);
  // Requests already queued are still downloaded, but their keys no longer find a control.
  waiting_.clear();
  // Stops pictures already posted: one posted at generation 3 finds 4 when it runs and leaves its
  // control alone.
  generation_->fetch_add(1);
}
