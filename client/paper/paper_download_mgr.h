#pragma once
// The paper download manager: every caller that opens a version-2 paper acquires it here. An
// acquisition checks the packages, downloads and unpacks what is missing on the manager's own
// pool of 10 workers, imports the paper and keeps its reader for the item windows.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "client/core/simple_thread_pool.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_listener.h"
#include "client/paper/paper_v2_acquire.h"
#include "client/paper/paper_v2_reader.h"
#include "platform/base/mutex.h"

// One acquisition: prepared on the UI thread, run (download and import) on a worker.
class CPaperV2Performer {
 public:
  // states: the run's paper state cache (none: the acquisition keeps one of its own); dataFolder:
  // the run's data folder, under which the packages unpack.
  CPaperV2Performer(const CString& paperId, const CString& homeworkId, std::vector<CString> extra,
                    std::shared_ptr<IPaperV2Listener> listener, PaperStateCache* states, CString dataFolder);
  // UI thread: Prepare, then the listener's OnStart (0 when Prepare fails, after OnFail).
  int Start();
  bool Prepare();
  // Worker: Perform, then OnSuccess or OnFail.
  bool Run();
  void Cancel();
  // Waits for the listener, reads the set description, downloads when needed, reads the
  // package and imports the rows in one transaction.
  bool Perform();

  std::shared_ptr<CPaperV2Reader> Reader() const { return reader_; }
  // The wait for the listener ends when this answers true (the manager is stopping).
  void SetStopCheck(std::function<bool()> stopping) { stopping_ = std::move(stopping); }

 private:
  bool WaitForListener();
  bool Import();

  CString paperId_, homeworkId_;
  std::vector<CString> extra_;
  const CString dataFolder_;  // the run's data folder, where the packages unpack
  int needsDownload_ = 0;
  std::shared_ptr<PaperStateCache> ownStates_;  // when none was handed
  PaperStateCache* states_;
  std::shared_ptr<IPaperV2Listener> listener_;
  std::shared_ptr<CPaperV2Reader> reader_;
  std::shared_ptr<PaperV2::PaperStruct> paper_;
  std::shared_ptr<CPaperV2Acquire> acquirer_;
  std::shared_ptr<ResourceDetailRow> row_;
  std::weak_ptr<ResourceDetailRow> weakRow_;
  std::function<bool()> stopping_;
};

class CPaperDownloadMgr {
 public:
  static constexpr int kParallelLimit = 3;
  // How long a worker waits for a listener that never becomes alive.
  static constexpr std::uint64_t kListenerWaitMs = 120000;

  CPaperDownloadMgr();
  ~CPaperDownloadMgr();

  // UI thread. 1 when the paper is ready for the caller now; 0 when refused, cancelled, failed
  // or still running in the background (the listener reports the end). Modes 0 to 4; the
  // listeners of modes 0, 1 and 4 keep the services' score synchronisation (the others use none).
  // Its boxes, loading and download windows open through the caller's openers.
  int Acquire(HWND owner, const CString& paperId, int mode, const CString& homeworkId, const CString& extraId,
              const std::vector<CString>& extra, const JobServices& services, const WindowOpeners& openers);
  // The stored reader of the paper; empty when none.
  std::shared_ptr<CPaperV2Reader> GetReader(const CString& paperId);
  // Stores a reader as a finished download does (tests of the windows that read it).
  void SetReaderForTest(const CString& paperId, std::shared_ptr<CPaperV2Reader> reader);
  int InFlight() const { return inFlight_.load(); }
  // Forgets every paper fetched since the start, so that each is fetched again.
  void ClearAcquiredPapers();
  // At the end of the process: ends every wait for a listener and every download, refuses
  // further jobs; the pool finishes its queue.
  void Stop();
  bool Stopping() const { return stopping_.load(); }

 private:
  std::atomic<int> inFlight_{0};
  std::atomic<bool> stopping_{false};
  vek::Mutex lock_;
  std::map<CString, std::shared_ptr<CPaperV2Reader>> readers_ GUARDED_BY(lock_);
  std::unique_ptr<SimpleThreadPool> pool_;
};

CPaperDownloadMgr& GetPaperDownloadMgr();
