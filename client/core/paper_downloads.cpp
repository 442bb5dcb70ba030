// PaperDownloads: the paper downloads in progress and their percents, and the local-paper import's
// flag.
#include "client/core/paper_downloads.h"

bool PaperDownloads::IsPaperDownloading(const CString& key) const {
  vek::MutexLock lock(lock_);
  return downloads_.count(key) > 0;
}

bool PaperDownloads::IsPaperDownloading(const CString& key, int* percent) const {
  vek::MutexLock lock(lock_);
  const auto found = downloads_.find(key);
  if (found == downloads_.end()) return false;
  if (percent != nullptr) *percent = found->second;
  return true;
}

void PaperDownloads::SetPaperDownloadPercent(const CString& key, int percent) {
  vek::MutexLock lock(lock_);
  downloads_[key] = percent;
}

std::atomic<bool> PaperDownloads::localImportRunning{false};

std::size_t PaperDownloads::DownloadingPaperCount() const {
  vek::MutexLock lock(lock_);
  return downloads_.size();
}

bool PaperDownloads::RemoveDownloadingPaper(const CString& key) {
  vek::MutexLock lock(lock_);
  downloads_.erase(key);
  return true;
}
