#pragma once
// The running paper downloads and their percents, and the local-paper import's flag.
#include <atomic>
#include <cstddef>

#include "platform/mfc/cstring.h"

namespace PaperDownloads {

bool IsPaperDownloading(const CString& key);

// The same, with the download's percent (when percent is not null and the key is running).
bool IsPaperDownloading(const CString& key, int* percent);

// Records the running download's percent (adding it to the running downloads): a paper
// download's transfer does (tagged with its publish number); the paper download manager's
// packages are counted by the manager itself, not here, so none counts twice against its limit.
void SetPaperDownloadPercent(const CString& key, int percent);

bool RemoveDownloadingPaper(const CString& key);

// How many papers are being downloaded.
std::size_t DownloadingPaperCount();

// Set while the local-paper import job runs; the program's end reads it.
extern std::atomic<bool> localImportRunning;

}  // namespace PaperDownloads
