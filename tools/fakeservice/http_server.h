#pragma once
// A loopback HTTP server for tests: the peer that the suite's HTTP code talks to.
//
// The test owns the server: Start binds 127.0.0.1 on an ephemeral port and serves on a thread
// of its own; Stop (or the destructor) ends it, cutting short any scripted delay or slow body.
// Routes can be added, scripted and removed at any time, also while the server runs.
//
// With UseTls before Start the server speaks HTTPS with a self-signed certificate made for the
// given names; clients trust it through CertificateFile() (a PEM file) or CertificatePem().
//
// Dispatch of a request (method, path): an override of its path (any method), else a scripted
// reply queue for that exact pair, else the
// handler of that exact pair, else the handler of the longest prefix route (a path ending in
// '*'), else 404. Every request is recorded (method, path, query, headers, body, form parts).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fake {

// One part of a multipart/form-data body, in the order it was sent.
struct FormField {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string content;
};

struct Request {
  std::string method;
  std::string path;  // without the query
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;              // empty for multipart bodies (see form)
  std::vector<FormField> form;   // multipart/form-data parts in order

  // First header of that name (any case), "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // First query parameter of that name, "" when absent.
  std::string Query(const std::string& name) const;
  // First form part of that name, nullptr when absent.
  const FormField* Field(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;               // wait before answering
  long long bytesPerSecond = 0;  // > 0: the body trickles at about this rate
  long long breakAfter = -1;     // >= 0: the full length is announced, the connection is cut
                                 // after this many body bytes
  bool chunked = false;          // the body is sent in chunks, without a Content-Length

  static Reply Text(int status, std::string body);
  static Reply Json(int status, std::string body);
};

using Handler = std::function<Reply(const Request&)>;

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1:0 and serves until Stop. False (with a message) when it cannot bind.
  bool Start(std::string* error = nullptr);
  void Stop();
  bool Running() const { return running_.load(); }
  int Port() const { return port_.load(); }
  // "http://127.0.0.1:<port>" ("https://" with TLS), no trailing '/'.
  std::string BaseUrl() const;
  std::string Url(const std::string& path) const;  // BaseUrl() + path ('/' added when missing)

  // HTTPS instead of HTTP from the next Start on; `names` are the certificate's DNS names and
  // IP addresses. The certificate is made once and kept across restarts.
  void UseTls(std::vector<std::string> names = {"localhost", "127.0.0.1"});
  bool Tls() const { return tls_; }
  std::string CertificatePem() const { return certPem_; }
  std::string CertificateFile() const { return certFile_; }  // removed with the server

  // method: "GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS" (HEAD is answered by the GET
  // route without its body). path: exact, or a prefix when it ends in '*'.
  void AddRoute(const std::string& method, const std::string& path, Handler handler);
  void RemoveRoute(const std::string& method, const std::string& path);
  // Scripted replies for an exact (method, path): used in order, the last one repeats.
  // An empty list removes the script.
  void Script(const std::string& method, const std::string& path, std::vector<Reply> replies);

  // A reply that replaces whatever answers a path (exact, or a prefix when it ends in '*'), for
  // every method: an injected fault. The longest matching pattern wins; it comes before scripts
  // and routes. ClearOverride removes one, ClearOverrides all.
  void Override(const std::string& pathPattern, Reply reply);
  void ClearOverride(const std::string& pathPattern);
  void ClearOverrides();

  // Requests seen for an exact (method, path), whether a route answered or not.
  int CallCount(const std::string& method, const std::string& path) const;
  std::vector<Request> Requests() const;
  std::vector<Request> Requests(const std::string& method, const std::string& path) const;
  void ClearRecords();

  // Called with every request and the status it is answered with (before the answer is sent,
  // on the serving thread): a log of the traffic.
  void SetObserver(std::function<void(const Request&, const Reply&)> observer);

  // Waits up to `ms` inside a handler; false when the server is stopping.
  bool Pause(int ms);

 private:
  struct Impl;
  struct Script_ {
    std::deque<Reply> replies;
  };

  Reply Dispatch(const Request& request);
  void Record(const Request& request);
  void Observe(const Request& request, const Reply& reply);

  std::unique_ptr<Impl> impl_;
  bool tls_ = false;
  std::vector<std::string> tlsNames_;
  std::string certPem_, keyPem_, certFile_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int> port_{0};

  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::map<std::pair<std::string, std::string>, Script_> scripts_;
  std::map<std::string, Reply> overrides_;
  std::function<void(const Request&, const Reply&)> observer_;
  std::vector<Request> records_;
  std::map<std::pair<std::string, std::string>, int> counts_;
};

}  // namespace fake
