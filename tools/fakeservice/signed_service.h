#pragma once
// The fake of the vendor's web service: the signed request envelope and its routes.
//
// Request (a POST, JSON):  {"body": B, "head": {"version", "sign", "pid", "time"}}
//   B    = base64 of "[" + {"r": route, "params": {...}} + "]"
//   sign = lower-case hex MD5 of pid + time + B + key (time as written: a JSON integer, or a
//          JSON text as the updater writes it)
// Reply text:              "[" + {"code": c, "msg": m, "body": b} + "]"
//
// A request with a wrong sign or an unknown partner id is rejected: HTTP 403 and the envelope
// code 403, "invalid sign" (both settable); a request that is not an envelope gets HTTP 400.
// A route is found by the inner "r", so both forms of address work: base + "/" + route (the
// client) and a fixed address (the updater). An unknown route answers HTTP 404, code 404.
//
// The service registers a prefix route on the server; destroy it while no request is in flight
// (after the server's Stop, or declared after the server so it goes first).
//
// "system/time" answers {"time_stamp": seconds, "date": "YYYY-MM-DD HH:MM:SS"} (local time).
#include <deque>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/fakeservice/http_server.h"

namespace fake {

// The partner id and signing key that the suite ships.
inline constexpr const char* kDefaultPid = "qbnv";
inline constexpr const char* kDefaultSignKey = "b2d7f04e8a1c93e6f5a02d7c4e9b1f38";

// One accepted (correctly signed) service call.
struct ServiceCall {
  Request http;             // the HTTP request as it arrived
  std::string route;        // the inner "r"
  std::string paramsJson;   // the "params" object, compact JSON
  std::string innerText;    // the decoded body text, "[...]"
  std::string version, pid, time, sign;

  bool HasParam(const std::string& name) const;
  // A string member as it is, a number as JSON writes it, other values as compact JSON;
  // "" when absent.
  std::string Param(const std::string& name) const;
  // Member names of "params" in the order sent.
  std::vector<std::string> ParamNames() const;
};

struct ServiceReply {
  int code = 0;
  std::optional<std::string> msg;   // left out of the envelope when unset
  std::optional<std::string> body;  // JSON text, spliced as it is; left out when unset
  int httpStatus = 200;
  int delayMs = 0;
  std::optional<std::string> rawText;  // replaces the whole reply text (broken replies)

  static ServiceReply Ok(std::string bodyJson);
  static ServiceReply Error(int code, std::string msg);
  static ServiceReply Raw(int httpStatus, std::string text);
};

using ServiceHandler = std::function<ServiceReply(const ServiceCall&)>;

class SignedService {
 public:
  struct Options {
    std::string pid = kDefaultPid;
    std::string key = kDefaultSignKey;
    std::string mount = "/";  // the service answers POSTs under this path prefix
    int rejectStatus = 403;
    int rejectCode = 403;
  };

  explicit SignedService(HttpServer& server);
  SignedService(HttpServer& server, Options options);
  ~SignedService();
  SignedService(const SignedService&) = delete;
  SignedService& operator=(const SignedService&) = delete;

  // The base address the client is given; a route's URL is BaseUrl() + "/" + route.
  std::string BaseUrl() const;

  void AddRoute(const std::string& route, ServiceHandler handler);
  // Answers the routes nobody added (nullptr: HTTP 404 with code 404, the default).
  void SetFallback(ServiceHandler handler);
  void RemoveRoute(const std::string& route);
  // Called after every accepted call has been answered, before its reply is sent (nullptr: none).
  void SetAfterCall(std::function<void(const ServiceCall&)> after);
  // Scripted replies for a route: used in order, the last one repeats; empty removes.
  void Script(const std::string& route, std::vector<ServiceReply> replies);

  int CallCount(const std::string& route) const;
  std::vector<ServiceCall> Calls(const std::string& route) const;
  // The route of every call, in the order the calls came.
  std::vector<std::string> CallRoutes() const;
  // Requests refused for their sign or partner id, and requests that were not envelopes.
  int RejectedCount() const;
  int MalformedCount() const;

  // The reply text of an envelope.
  static std::string EnvelopeText(const ServiceReply& reply);
  static std::string Sign(const std::string& pid, const std::string& time, const std::string& body,
                          const std::string& key);
  // A correctly signed request document, as the client builds it (time as a JSON integer).
  static std::string MakeRequest(const std::string& route, const std::string& paramsJson,
                                 long long time, const std::string& pid = kDefaultPid,
                                 const std::string& key = kDefaultSignKey);

 private:
  Reply Handle(const Request& request);

  // The calls the server is making into this service: the destructor waits for them and turns
  // away later ones (a client's request may still be in flight when a test ends).
  struct Gate {
    std::mutex mutex;
    std::condition_variable idle;
    int inflight = 0;
    bool closed = false;
  };

  HttpServer& server_;
  Options options_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  mutable std::mutex mutex_;
  std::map<std::string, ServiceHandler> routes_;
  ServiceHandler fallback_;
  std::function<void(const ServiceCall&)> after_;
  std::map<std::string, std::deque<ServiceReply>> scripts_;
  std::vector<ServiceCall> calls_;
  int rejected_ = 0;
  int malformed_ = 0;
};

}  // namespace fake
