#pragma once
// HttpClient: the suite's one HTTP client, a blocking client over a libcurl easy handle. Every
// request of every program goes through it (no other file of the product calls libcurl): text
// requests (GET, POST), multipart form uploads, downloads into files (optionally resuming a
// partial file), and the general Send that the client's service requests, the telemetry sender,
// the advert window's link check and the network checks shape with their own options.
//
// What every transfer of it shares (ApplyPolicy):
//  - only http and https are spoken; redirects stay on the web, and a request that began on
//    https follows them to https only (a plain-http request may go to http or https);
//  - certificates and host names are checked, against the CA file of the process (SetCaFile;
//    empty: the system's).
// Get, Post and DownloadFile also share: at most 5 redirects, 5 s to connect, 5 s of DNS cache,
// 30 s for the whole transfer, and a transfer that moves fewer than 1 byte a second for 10 s fails
// with 28 (each settable). A Send takes all of these from its request (HttpRequest below).
// Every failure is libcurl's result code (LastError; 90 until the first transfer).
//
// Stopping: Abort (any thread) ends this object's running transfer at its next callback (about a
// second at most while no data moves) and refuses its later transfers until Reset. StopAll(true)
// does the same for every object of the process until StopAll(false): a transfer that the switch
// refuses never reaches the network. A stopped or refused transfer fails with 28. Get, Post and
// DownloadFile always obey both; a Send obeys them when its request is `stoppable`, and its own
// `cancelled` question always. Transfers run on the caller's thread; the handle is never touched
// from another one.
//
// One object serves one thread at a time; Abort, Reset, Aborted and the static members may be
// called from any thread.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/export.h"

// One part of a multipart form: a text value, or (file) the file at the path `value` names.
struct HttpFormPart {
  std::string name;
  std::string value;
  bool file = false;
};

// One request of Send. The defaults are libcurl's own (no redirects followed, no overall time
// limit, no low-speed limit, the library's connect time and DNS cache).
struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // extra request header lines ("Name: value")
  // A POST of `body` when set; a multipart POST of `form` when it has parts; else a GET.
  bool post = false;
  std::string body;
  std::vector<HttpFormPart> form;
  bool postRedirectAll = false;  // a redirected POST (301, 302, 303) stays a POST with its body

  bool followRedirects = false;
  long maxRedirects = 5;
  long timeoutMs = 0;         // the whole transfer; 0: no limit
  long connectTimeoutMs = 0;  // 0: the library's
  long dnsCacheSeconds = 60;
  long lowSpeedLimit = 0;  // bytes a second over lowSpeedTime seconds; 0: none
  long lowSpeedTime = 0;
  bool freshConnect = false;  // a new connection, not one of the handle's cache
  bool forbidReuse = false;   // the connection is closed after the transfer
  long bufferSize = 0;        // the receive buffer; 0: the library's
  std::string userAgent;      // empty: none sent
  std::string cookieFile;     // cookies read from this file; empty: none
  // CURLOPT_CONNECT_TO entries ("host:port:address:port", empty parts for any).
  std::vector<std::string> connectTo;

  // Where the answer goes: into `file` (an open file, written from its current position) when
  // set, else into the response's body, of which at most bodyLimit bytes are kept: an answer
  // longer ends the transfer (truncated, code 23). A limit of 0 keeps nothing and ends the
  // transfer at the first byte of the body, for requests that want the status alone.
  std::FILE* file = nullptr;
  std::size_t bodyLimit = std::numeric_limits<std::size_t>::max();
  bool discardBody = false;  // the whole answer is read and none of it kept
  // With a file: an error status (400 and above) fails with 22 and writes nothing into the file.
  bool failOnError = false;
  // With a file: ask for the bytes from here on; a 206 answer is appended, a 200 answer replaces
  // the file from byte 0.
  long long resumeFrom = 0;

  bool stoppable = false;                 // Abort and StopAll end it
  std::function<bool()> cancelled;        // asked at every callback; true ends the transfer (28)
  // Download progress (total bytes, bytes so far), called while the transfer runs; the total is 0
  // while unknown. With resumeFrom and a 206 answer both count the whole file.
  std::function<void(long long total, long long now)> downloadProgress;
  std::function<void(long long total, long long now)> uploadProgress;
};

struct HttpResponse {
  int error = 90;    // libcurl's result code; 0 when the transfer completed
  long status = 0;   // the HTTP status; 0 when none arrived
  std::string body;  // what arrived (also before a failure), unless it went into a file
  bool truncated = false;  // the body was longer than the request's limit
  bool writeFailed = false;  // the file could not take the data
  bool ok() const { return error == 0; }
};

class VEK_EXPORT HttpClient {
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

  // One request as it asks (the shared policy above applies). The handle is reused, so the
  // connections of one object's requests are kept and reused unless the request says otherwise.
  HttpResponse Send(const HttpRequest& request);

  // False when the library could not make the handle: every transfer then fails with 2.
  bool Ready() const { return curl_ != nullptr; }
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

  // libcurl's text for a result code.
  static std::string ErrorText(int code);
  // The library's process-wide set-up and its end, for a program's (or a library's) start and
  // stop; transfers set the library up by themselves when nobody has.
  static bool InitLibrary();
  static void CleanupLibrary();

  // The CA file (PEM) every transfer of the process trusts; empty: the system's. Tests trust
  // their fake's certificate this way.
  static void SetCaFile(const std::string& path);

  // The state of one transfer that the libcurl callbacks see.
  struct Transfer;

 private:
  // The shared options on the handle about to fetch url: protocols and redirects as above, the
  // certificate checks and the CA file.
  static void ApplyPolicy(void* curl, const std::string& url);
  // Sets the request's options on the handle and performs it.
  void Perform(const HttpRequest& request, HttpResponse& response);
  // The options of Get, Post and DownloadFile: this object's timeouts, redirects, the stop switches.
  HttpRequest Defaults(const std::string& url) const;
  void Keep(const HttpResponse& response) {
    lastError_ = response.error;
    httpStatus_ = response.status;
  }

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
