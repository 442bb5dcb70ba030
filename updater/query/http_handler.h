#pragma once
// The updater's small base for asynchronous requests: a request runs on the request pool
// (SubmitRequest), and its owner learns of the end through a callback or a wait.
//
// States: created (not done) → running on a pool thread → done (callback called once). The
// done flag and the callback are guarded by one mutex, so the callback runs exactly once
// whether it was set before or after the end. Fields other than these are written only by the
// task before Notify and read by others only after it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "platform/base/mutex.h"

namespace vekupdate {

class HttpHandler {
 public:
  HttpHandler(std::string url, std::string body, std::vector<std::string> headers = {});
  virtual ~HttpHandler() = default;
  HttpHandler(const HttpHandler&) = delete;
  HttpHandler& operator=(const HttpHandler&) = delete;

  // response := the client's answer to the POST (or GET).
  virtual void Post();
  virtual void Get();
  // A transport failure sets its code and "网络连接异常！" and throws the code (an int);
  // otherwise the response is parsed (OnResponse).
  virtual void OnResult();
  // Marks the request done, calls the callback when one is set and wakes every waiter.
  virtual void Notify();
  virtual void Abort();
  // Called after any failure of Post or OnResult.
  virtual void OnError() {}
  virtual void OnResponse() {}

  // Blocks until done.
  void Wait();
  // Bounded form: false when the request is still running after `ms`.
  bool WaitFor(int ms);
  // Stores the callback; when the request is already done, calls it now instead.
  void SetCallback(std::function<void()> callback);
  bool Done();

  int ErrorCode() const { return errorCode_; }
  const std::string& ErrorMessage() const { return errorMessage_; }
  const std::string& Url() const { return url_; }
  const std::string& RequestBody() const { return body_; }
  const std::string& Response() const { return response_; }

 protected:
  int errorCode_ = 0;
  std::string errorMessage_;
  std::string url_;
  std::string body_;
  std::vector<std::string> headers_;
  std::string response_;
  HttpClient client_;

 private:
  vek::Mutex lock_;
  vek::CondVar doneCondition_;
  bool done_ GUARDED_BY(lock_) = false;
  std::function<void()> callback_;
};

// Enqueues the request on the request pool and drops the future: the task keeps the handler
// until it has run Post and OnResult (any exception of theirs, the int codes included, leads to
// OnError) and, in every case, Notify. Throws "enqueue on stopped ThreadPool" when no pool runs.
void SubmitRequest(std::shared_ptr<HttpHandler> handler);

}  // namespace vekupdate
