#pragma once
// The telemetry statistics endpoint: "POST /scs?cmd=statsdklog&logver=1.0.1&size=<n>" with a
// body of gzip data whose every byte is XORed with the shared mask byte. The fake unmasks and
// inflates each body and records the document text, answers with a masked gzip "{"code":0}" and
// can be scripted: the statuses of the next posts (the last one repeats), a delay before
// answering, or a cut connection (the answer's length announced, nothing sent).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"

namespace fake {

class StatsEndpoint {
 public:
  struct Post {
    std::string document;  // the inflated text ("" when the body was not masked gzip)
    std::string size;      // the "size" query parameter
    int status = 0;        // what the fake answered (0: cut off)
  };

  // On a server of its own (Start and Stop it), or on a host server's "/scs" route.
  explicit StatsEndpoint(unsigned char mask = 0x5A);
  explicit StatsEndpoint(HttpServer& host, unsigned char mask = 0x5A);
  bool Start() { return server_->Start(); }
  void Stop() { server_->Stop(); }
  std::string BaseUrl() const { return server_->BaseUrl(); }
  HttpServer& Server() { return *server_; }

  void ScriptStatus(std::vector<int> statuses);
  void SetDelayMs(int ms);
  void SetCutOff(bool cut);

  std::vector<Post> Posts() const;
  // The documents answered 2xx, in order.
  std::vector<std::string> Accepted() const;
  void Clear();

  static std::string Gzip(const std::string& text);
  static std::string Gunzip(const std::string& data);

 private:
  Reply Answer(const Request& request);

  unsigned char mask_;
  std::unique_ptr<HttpServer> own_;
  HttpServer* server_;
  mutable std::mutex lock_;
  std::vector<int> statuses_;
  int delayMs_ = 0;
  bool cut_ = false;
  std::vector<Post> posts_;
};

}  // namespace fake
