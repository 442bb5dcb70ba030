#pragma once
// HttpClient: the suite's one blocking HTTP client over a libcurl easy handle, for text requests
// (GET, POST) and downloads into files, optionally resuming a partial file. The client's paper,
// picture and network-listener downloads and the updater's query and package downloads use it
// (library vek_http, which the updater links without the client).
//
// What every transfer of it shares, and what the client's own requests share with it
// (ApplyPolicy):
//  - only http and https are spoken; redirects (at most 5) stay on the web, and a request that
//    began on https follows them to https only (a plain-http request may go to http or https);
//  - certificates and host names are checked, against the CA file of the process (SetCaFile;
//    empty: the system's);
//  - 5 s to connect, 5 s of DNS cache, 30 s for the whole transfer, and a transfer that moves
//    fewer than 1 byte a second for 10 s fails with 28 (each settable).
// Every failure is libcurl's result code (LastError; 90 until the first transfer).
//
// Stopping: Abort (any thread) ends this object's running transfer at its next callback (about a
// second at most while no data moves) and refuses its later transfers until Reset. StopAll(true)
// does the same for every object of the process until StopAll(false): a transfer that the switch
// refuses never reaches the network. A stopped or refused transfer fails with 28. Transfers run on
// the caller's thread; the handle is never touched from another one.
//
// One object serves one thread at a time; Abort, Reset, Aborted and the static members may be
// called from any thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class HttpClient {
 public:
  using Progress = std::function<void(double percent)>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Seconds (the defaults above); the low-speed limit in bytes a second over `seconds`.
  void SetConnectTimeout(long seconds) { connectTimeout_ = seconds; }
  void SetTimeout(long seconds) { timeout_ = seconds; }
  void SetDnsCacheTimeout(long seconds) { dnsCacheTimeout_ = seconds; }
  void SetLowSpeed(long bytesPerSecond, long seconds) {
    lowSpeedLimit_ = bytesPerSecond;
    lowSpeedTime_ = seconds;
  }

  // The text the server sent, whatever its status (also what arrived before a failure); empty
  // when nothing arrived. `headers` are extra request header lines ("Name: value"). A redirect of
  // a POST (301, 302 or 303) stays a POST with its body.
  std::string Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {});
  std::string Get(const std::string& url, const std::vector<std::string>& headers = {});
  // Downloads into the file; true when it arrived whole with a status of 200-299 (a 3xx left
  // after the redirects is no file: 22). Without resume the file is emptied first. With resume
  // the server is asked for the bytes from the file's size on and a 206 answer is appended; a
  // server that answers 200 instead sends the whole file, which then replaces the partial one
  // from byte 0. An error status (400 and above) fails with 22 and writes nothing of its body
  // into the file. Progress is done / total x 100 of the whole file, reported only while the
  // total is known. A file that cannot be opened fails and keeps the last code.
  bool DownloadFile(const std::string& url, const std::string& path, bool resume, const Progress& progress = {});

  int LastError() const { return lastError_; }
  // The HTTP status of the last transfer; 0 when none arrived.
  long HttpStatus() const { return httpStatus_; }

  void Abort() { aborted_.store(true); }
  void Reset() { aborted_.store(false); }
  bool Aborted() const { return aborted_.load(); }

  static void StopAll(bool stop);
  static bool AllStopped();
  // The number of live objects.
  static std::size_t LiveCount();

  // The CA file (PEM) every transfer of the process trusts; empty: the system's. Tests trust
  // their fake's certificate this way.
  static void SetCaFile(const std::string& path);
  // The shared options on a handle about to fetch url: protocols and redirects as above, the
  // certificate checks and the CA file. For the client's other libcurl requests too.
  static void ApplyPolicy(void* curl, const std::string& url);

  // The state of one transfer that the libcurl callbacks see.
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
