#pragma once
// The running paper downloads and their percents, and the local-paper import's flag.
//
// The run's application context owns the one record of the downloads (AppContext::paperDownloads);
// the paper services carry it (JobServices::Papers::downloads): a paper download's transfer
// records its percent in the record it is handed and removes its key when it ends, the download
// job and the main window's paper rows remove a finished key, the download manager counts the
// running ones against its limit, the download window and the classroom tab ask whether a paper is
// running. Written on the transfers' threads, read on the UI thread: behind one lock.
#include <atomic>
#include <cstddef>
#include <map>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class PaperDownloads {
 public:
  PaperDownloads() = default;
  PaperDownloads(const PaperDownloads&) = delete;
  PaperDownloads& operator=(const PaperDownloads&) = delete;

  bool IsPaperDownloading(const CString& key) const;

  // The same, with the download's percent (when percent is not null and the key is running).
  bool IsPaperDownloading(const CString& key, int* percent) const;

  // Records the running download's percent (adding it to the running downloads): a paper
  // download's transfer does (tagged with its publish number); the paper download manager's
  // packages are counted by the manager itself, not here, so none counts twice against its limit.
  void SetPaperDownloadPercent(const CString& key, int percent);

  bool RemoveDownloadingPaper(const CString& key);

  // How many papers are being downloaded.
  std::size_t DownloadingPaperCount() const;

  // Set while the local-paper import job runs; the program's end reads it.
  static std::atomic<bool> localImportRunning;

 private:
  mutable vek::Mutex lock_;
  std::map<CString, int> downloads_ GUARDED_BY(lock_);  // download key -> percent
};
