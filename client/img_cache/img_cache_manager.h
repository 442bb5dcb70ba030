#pragma once
// The picture cache of lists and pages: pictures from the service are downloaded one at a time
// on a background thread into "<program folder>\temp\ImageFile", reused from disk afterwards,
// and handed to the control that asked for them.
//
// CCacheQueueInterface is what the cache calls back; CImgCacheQueueInterface, which frames and
// controllers inherit, keeps which control waits for which request and sets the picture as the
// control's background image on the UI thread. It is made with the run's configuration, whose
// image store's domain (ServiceHosts::imageStoreDomain) says which pictures are asked for at the
// control's size, with the run's network test and look-ups: each request carries the transfer
// inputs its picture is downloaded with (copies made when it is queued), so the cache holds none of
// the run's own. The cache itself, with its one download thread, is the process's.
//
// Locks: the cache lock (pending table, stop flag) is taken before a listener's lock; the
// cache calls OnCacheReady while holding its lock, so a listener that has left the cache
// (Unregister returned) gets no further call.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "client/core/transfer_inputs.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

class NetworkTest;
class ProgramConfigRecord;
class TransferLookups;

namespace DuiLib {
class CControlUI;
}

class CCacheQueueInterface {
 public:
  // Leaves the cache (its pending requests are dropped).
  virtual ~CCacheQueueInterface();
  // A request of this listener is done; called on the download thread.
  virtual void OnCacheReady(bool failed, int key, const CString& url, const CString& localPath) = 0;
};

struct ImgRequest {
  CString url;
  CCacheQueueInterface* listener = nullptr;
  int reserved = 0;
  TransferInputs transfer;  // what the picture is downloaded with
};

class CImgCacheManager {
 public:
  // The process's cache, created (with its download thread) on first use; null once the
  // program's shutdown has begun.
  static CImgCacheManager* Instance();
  // The program's shutdown: stops the cache, waits (at most a few seconds) for the download
  // thread to leave its loop and deletes the cache; a thread still held by a download is left
  // to the ending process with the cache. Later requests are ignored.
  static void Shutdown();
  // Unregister on the cache when it exists (a listener's destruction creates no cache).
  static void UnregisterListener(CCacheQueueInterface* listener);
  // Test hook: after Shutdown, Instance creates a new cache again.
  static void AllowRestartForTest();

  // Queues the URL under the listener's key (a pending key gets the new URL and transfer inputs),
  // to be downloaded with the transfer inputs given. Ignored for an empty URL or a stopped cache.
  void AddRequest(int key, const CString& url, CCacheQueueInterface* listener, TransferInputs transfer);
  // Drops the listener with all its pending requests; a download in progress for it completes
  // without a call.
  void Unregister(CCacheQueueInterface* listener);
  // The first request of the listener that asked first (smallest key), with the transfer inputs
  // it goes with; false when there is none or the cache is stopped.
  bool TakeNextRequest(CString& url, int& key, CCacheQueueInterface*& listener, TransferInputs& transfer);
  // Ends a request: a failed download's file is deleted, the listener (when it still waits for
  // the key) is called and the request removed.
  void Complete(bool failed, const CString& url, const CString& localPath, int key, CCacheQueueInterface* listener);
  void Stop();

 private:
  CImgCacheManager();
  ~CImgCacheManager();
  CImgCacheManager(const CImgCacheManager&) = delete;
  CImgCacheManager& operator=(const CImgCacheManager&) = delete;

  void DownloadThreadProc();
  // Sleeps up to ms; false when the cache was stopped.
  bool Pause(int ms);
  // True when the download thread left its loop within ms.
  bool WaitForExit(int ms);
  std::vector<std::map<int, ImgRequest>>::iterator FindListener(CCacheQueueInterface* listener) REQUIRES(lock_);

  std::vector<std::map<int, ImgRequest>> pending_ GUARDED_BY(lock_);
  vek::RecursiveMutex lock_;
  bool stopped_ GUARDED_BY(lock_) = false;
  vek::Mutex sleepLock_;
  vek::CondVar wake_;
  bool exited_ GUARDED_BY(sleepLock_) = false;  // guarded by sleepLock_
  vek::CondVar exitCv_;
  CImgCacheManager* nextAbandoned_ = nullptr;
  win::WorkerPool loop_;  // last: its worker is joined before the state it uses goes
};

class CImgCacheQueueInterface : public CCacheQueueInterface {
 public:
  // config: the run's configuration (which outlives the listener), read at each load for the
  // image store's domain and the post switch; null: the built-in domain and "1". network and
  // lookups: the run's network test and look-ups of a download's host (which outlive the listener;
  // null: the system's test and resolver, no look-up through the service). Each request is
  // queued with copies of the three (TransferInputs).
  CImgCacheQueueInterface(const ProgramConfigRecord* config, const NetworkTest* network,
                          const TransferLookups* lookups);
  // Leaves the cache first, then forgets the waiting controls.
  ~CImgCacheQueueInterface() override;

  void OnCacheReady(bool failed, int key, const CString& url, const CString& localPath) override;
  // When a control waits for the key: a downloaded picture becomes its background image (set
  // on the UI thread); the key is forgotten in every case.
  virtual void ApplyImage(bool failed, int key, const CString& url, const CString& localPath);  // under listenerLock_

  // On the UI thread: a local file is set at once; a picture already in the cache too;
  // otherwise it is requested (pictures of the configuration's image store at width x height
  // when both are non-zero).
  void LoadImage(DuiLib::CControlUI* control, const CString& url, int width, int height);
  // Forgets every waiting control (frames call it before they rebuild their lists).
  void ClearRequests();

 private:
  const ProgramConfigRecord* config_;
  const NetworkTest* network_;
  const TransferLookups* lookups_;
  std::map<int, DuiLib::CControlUI*> waiting_;
  int lastKey_ GUARDED_BY(listenerLock_) = 0;
  vek::Mutex listenerLock_;
  // Changes whenever the waiting controls are forgotten; gone with the listener. A picture
  // handed to the UI thread is set only while both still match, so a control that was let go
  // in the meantime is never touched.
  std::shared_ptr<std::atomic<unsigned>> generation_;
};
