#pragma once
// CurlDownloader: a file download over libcurl with a stop flag of its own (raised from any
// thread, it ends the transfer at the next write or progress callback) and a process-wide stop
// switch that makes every download fail at once.
#include <atomic>
#include <functional>

#include "platform/mfc/cstring.h"

class CurlDownloader {
 public:
  using Progress = std::function<void(double percent)>;

  // Seconds; defaults 5 (connect) and 30 (whole transfer).
  void SetConnectTimeout(long seconds) { connectTimeout_ = seconds; }
  void SetTimeout(long seconds) { timeout_ = seconds; }
  // True when the transfer ended without error (HTTP errors included as failures). With append
  // the file is continued from its size; otherwise it is emptied first. The progress callback
  // receives now / total x 100 whenever the total is known.
  bool Download(const CString& url, const CString& path, bool append, const Progress& progress);

  void Stop() { stop_ = true; }
  void Reset() { stop_ = false; }
  bool Stopped() const { return stop_.load(); }
  static void StopAll(bool stop);

 private:
  std::atomic<bool> stop_{false};
  long connectTimeout_ = 5;
  long timeout_ = 30;
};
