// PaperDownloads: the paper downloads in progress and their percents, and the local-paper import's
// flag.
#include "client/core/paper_downloads.h"

#include <map>

#include "platform/base/mutex.h"

namespace {

vek::Mutex g_downloadsLock;
std::map<CString, int> g_downloads GUARDED_BY(g_downloadsLock);  // download key -> percent

}  // namespace

bool PaperDownloads::IsPaperDownloading(const CString& key) {
  vek::MutexLock lock(g_downloadsLock);
  return g_downloads.count(key) > 0;
}

bool PaperDownloads::IsPaperDownloading(const CString& key, int* percent) {
  vek::MutexLock lock(g_downloadsLock);
  const auto found = g_downloads.find(key);
  if (found == g_downloads.end()) return false;
  if (percent != nullptr) *percent = found->second;
  return true;
}

void PaperDownloads::SetPaperDownloadPercent(const CString& key, int percent) {
  vek::MutexLock lock(g_downloadsLock);
  g_downloads[key] = percent;
}

std::atomic<bool> PaperDownloads::localImportRunning{false};

std::size_t PaperDownloads::DownloadingPaperCount() {
  vek::MutexLock lock(g_downloadsLock);
  return g_downloads.size();
}

bool PaperDownloads::RemoveDownloadingPaper(const CString& key) {
  vek::MutexLock lock(g_downloadsLock);
  g_downloads.erase(key);
  return true;
}
