#pragma once
// The updater's HTTP client over libcurl: one easy handle per object, used for the signed update
// query (POST) and for package downloads into files, optionally resuming a partial file.
//
// Only http and https are spoken, for the first request and every redirect (at most 5). Time
// limits: 30 s for the whole transfer (SetTimeout), 5 s to connect, 5 s of DNS cache, and a
// transfer slower than 1 byte a second for 10 s fails. Every failure is libcurl's result code
// (LastError; 90 until the first transfer).
//
// Abort and AbortAll may be called from any thread: they raise flags that the transfer's own
// progress callback reads, so a running transfer ends within about a second, with 28 (no handle
// is touched from another thread). After AbortAll no transfer starts again: each answers 28 at
// once.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vekupdate {

class HttpClient {
 public:
  using Progress = std::function<void(double percent)>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The whole-transfer time-out of later transfers, in seconds.
  void SetTimeout(long seconds) { timeout_ = seconds; }
  // A file of trusted CA certificates (PEM) for every client of the process; empty: the
  // system's. The updater's setting; tests trust the fake's own certificate this way.
  static void SetCaFile(const std::string& path);

  // POST of the body with the header lines; the text the server sent, whatever its status (a
  // redirect of 301, 302 or 303 stays a POST). Empty when nothing arrived.
  std::string Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {});
  std::string Get(const std::string& url, const std::vector<std::string>& headers = {});
  // Downloads into the file. Without resume the file is truncated first. With resume the
  // download asks for the bytes from the file's size on and appends a 206 answer; a server that
  // answers 200 instead sends the whole file, which then replaces the partial one from byte 0.
  // Progress (0 to 100 over the bytes of this transfer) is reported only while the total is
  // known. An error status (400 and above) fails with 22 and writes nothing of its body into
  // the file. True when the transfer succeeded.
  bool DownloadFile(const std::string& url, const std::string& path, bool resume, const Progress& progress = {});

  int LastError() const { return lastError_; }
  long HttpStatus() const { return httpStatus_; }

  void Abort();
  static void AbortAll();

  struct Transfer;

 private:
  bool Perform(const std::string& url, Transfer& transfer);
  // A transfer whose answer is collected as text: a POST of the body, a GET without one.
  std::string Text(const std::string& url, const std::vector<std::string>& headers, const std::string* body);

  void* curl_ = nullptr;
  int lastError_ = 90;
  long httpStatus_ = 0;
  long timeout_ = 30;
  long connectTimeout_ = 5;
  long dnsCacheTimeout_ = 5;
  long lowSpeedLimit_ = 1;
  long lowSpeedTime_ = 10;
  std::atomic<bool> aborted_{false};
};

}  // namespace vekupdate
