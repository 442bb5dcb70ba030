#include "updater/query/http_handler.h"

#include <chrono>

#include "updater/infra/request_pool.h"

namespace vekupdate {

HttpHandler::HttpHandler(std::string url, std::string body, std::vector<std::string> headers)
    : url_(std::move(url)), body_(std::move(body)), headers_(std::move(headers)) {}

void HttpHandler::Post() { response_ = client_.Post(url_, body_, headers_); }

void HttpHandler::Get() { response_ = client_.Get(url_, headers_); }

void HttpHandler::OnResult() {
  const int code = client_.LastError();
  if (code == 0) {
    OnResponse();
    return;
  }
  errorCode_ = code;
  errorMessage_ = "网络连接异常！";
  throw code;
}

void HttpHandler::Notify() {
  std::function<void()> callback;
  {
    vek::MutexLock guard(lock_);
    done_ = true;
    callback = std::move(callback_);
    callback_ = nullptr;
  }
  doneCondition_.notify_all();
  if (callback) callback();
}

void HttpHandler::Abort() { client_.Abort(); }

void HttpHandler::Wait() {
  vek::MutexLock guard(lock_);
  doneCondition_.wait(guard, [this]() REQUIRES(lock_) { return done_; });
}

bool HttpHandler::WaitFor(int ms) {
  vek::MutexLock guard(lock_);
  return doneCondition_.wait_for(guard, std::chrono::milliseconds(ms), [this]() REQUIRES(lock_) { return done_; });
}

void HttpHandler::SetCallback(std::function<void()> callback) {
  {
    vek::MutexLock guard(lock_);
    if (!done_) {
      callback_ = std::move(callback);
      return;
    }
  }
  if (callback) callback();
}

bool HttpHandler::Done() {
  vek::MutexLock guard(lock_);
  return done_;
}

void SubmitRequest(std::shared_ptr<HttpHandler> handler) {
  EnqueueRequest([handler] {
    try {
      handler->Post();
      handler->OnResult();
    } catch (...) {
      handler->OnError();
    }
    handler->Notify();
  });
}

}  // namespace vekupdate
