#pragma once
// CurlDownloader: a small blocking HTTP object over one libcurl easy handle. It fetches a URL
// into a string (Get) or downloads it into a file (DownloadFile, optionally continuing the file
// and reporting progress). Only http and https are fetched, redirects included.
//
// Every live object is entered in a process-wide registry. A process-wide stop switch (StopAll),
// while set, makes every later transfer fail at once with code 28 without touching the network,
// and ends running downloads at their next callback. Each object also has a cancel flag of its
// own (Stop, raised from any thread): it ends the transfer at the next write or progress callback
// and refuses later downloads until Reset.
//
// One object serves one thread at a time; Stop, Reset and Stopped may be called from any thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

class CurlDownloader {
 public:
  using Progress = std::function<void(double percent)>;

  CurlDownloader();
  ~CurlDownloader();
  CurlDownloader(const CurlDownloader&) = delete;
  CurlDownloader& operator=(const CurlDownloader&) = delete;

  // Seconds; defaults 5 (connect), 30 (whole transfer), 5 (DNS cache). The transfer also fails
  // when it moves fewer than `bytesPerSecond` (default 1) for `seconds` (default 10).
  void SetConnectTimeout(long seconds) { connectTimeout_ = seconds; }
  void SetTimeout(long seconds) { timeout_ = seconds; }
  void SetDnsCacheTimeout(long seconds) { dnsCacheTimeout_ = seconds; }
  void SetLowSpeed(long bytesPerSecond, long seconds) {
    lowSpeedLimit_ = bytesPerSecond;
    lowSpeedTime_ = seconds;
  }

  // The response body (also what arrived before a failure); "" when the handle is missing.
  // `headers` are extra request header lines ("Name: value").
  std::string Get(const CString& url, const std::vector<CString>& headers);
  // True when the file arrived whole with a status of 200-299. With resume the file is continued
  // from its current size (the server is asked for the bytes from there on); otherwise it is
  // emptied first. The progress function receives done / total x 100 of the whole file, and only
  // while the total is known.
  bool DownloadFile(const CString& url, const CString& path, bool resume, const Progress& progress);
  // The name the paper downloads use.
  bool Download(const CString& url, const CString& path, bool append, const Progress& progress) {
    return DownloadFile(url, path, append, progress);
  }

  // libcurl's code of the last transfer; 93 until one ran, 28 when the stop switch refused it.
  int GetResultCode() const { return resultCode_; }
  // The HTTP status of the last transfer; 0 when none arrived.
  long GetHttpStatus() const { return httpStatus_; }

  void Stop() { cancel_ = true; }
  void Reset() { cancel_ = false; }
  bool Stopped() const { return cancel_.load(); }

  static void StopAll(bool stop);
  static bool AllStopped();
  // The number of live objects in the registry.
  static std::size_t LiveCount();

  // The state of one transfer that the libcurl callbacks see.
  struct Transfer;

 private:
  // Sets the common options on the (reset) handle and performs; false unless the code is 0.
  bool Perform(const CString& url, Transfer& transfer);

  void* curl_ = nullptr;
  int resultCode_ = 93;
  long httpStatus_ = 0;
  long connectTimeout_ = 5;
  long timeout_ = 30;
  long dnsCacheTimeout_ = 5;
  long lowSpeedLimit_ = 1;
  long lowSpeedTime_ = 10;
  std::weak_ptr<std::atomic<bool>> stopFlag_;
  std::atomic<bool> cancel_{false};
};
