#include "client/core/thread_pool.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "client/core/log.h"
#include "platform/win/types.h"

namespace {
// The debugger output: shown on stderr only when VEK_DEBUG_OUTPUT is set, else discarded as it
// is when no debugger listens.
void DebugOutput(const std::string& text) {
  static const bool enabled = std::getenv("VEK_DEBUG_OUTPUT") != nullptr;
  if (enabled) std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace

void Logger::LogError(const std::string& text) { DebugOutput(text); }
void Logger::LogInfo(const std::string& text) { DebugOutput(text); }

void CNativeLogger::LogError(const std::string& text) { VEK_LOG(LOG_ERROR, "%s", text.c_str()); }
void CNativeLogger::LogInfo(const std::string& text) { VEK_LOG(LOG_INFO, "%s", text.c_str()); }

void ThreadRequest::SetFinished(int value) {
  vek::MutexLock lock(lock_);
  finished_ = static_cast<std::uint8_t>(value);
}

ThreadPool::ThreadPool() : logger_(&builtInLogger_) {}

ThreadPool::~ThreadPool() {
  if (IsCreated() && !Destroy()) Error("Destroy() failed");
}

std::string ThreadPool::Prefix(const std::string& message) {
  const unsigned active = static_cast<unsigned>(pool_.Active());
  char head[128];
  std::snprintf(head, sizeof(head), "##TP##[TID=%012lu ][ACTIVE REQUEST=%04u ][LAST ERROR=%04u]",
                static_cast<unsigned long>(syscall(SYS_gettid)), active,
                static_cast<unsigned>(GetLastError()));
  return std::string(head) + message + "]";
}

void ThreadPool::Error(const std::string& message) { logger_->LogError(Prefix(message)); }

void ThreadPool::Info(const std::string& message) { logger_->LogInfo(Prefix(message)); }

bool ThreadPool::IsCreated() { return pool_.Running(); }

std::uint16_t ThreadPool::ActiveCount() { return static_cast<std::uint16_t>(pool_.Active()); }

bool ThreadPool::Idle() { return pool_.Idle(); }

bool ThreadPool::Create(std::uint16_t count, Logger* logger) {
  logger_ = logger != nullptr ? logger : &builtInLogger_;
  if (IsCreated()) {
    Error("ThreadPool already created");
    return false;
  }
  if (count == 0) {
    Error("Minimum allowed thread count is one");
    return false;
  }
  if (count > 64) {
    Error("Maximum allowed thread count is 64");
    return false;
  }
  Info("Thread pool creation requested");
  if (!pool_.Start(count)) {
    Error("Threads creation failed");
    return false;
  }
  Info("Thread pool created successfully");
  return true;
}

bool ThreadPool::PostRequest(ThreadRequest* request) {
  if (request == nullptr) return false;
  if (!IsCreated()) {
    Error("PostRequest() ThreadPool is destroyed or not created yet");
    return false;
  }
  // A refused request is the poster's again (it may free or post it once more): nothing of it
  // stays behind for a worker to run.
  if (!pool_.PostOnce([this, request] { Run(request); }, request)) {
    Error("PostRequest() NotifyThread failed");
    return false;
  }
  return true;
}

void ThreadPool::Run(ThreadRequest* request) {
  SetLastError(0);
  Info("Thread ACTIVE");
  int result = 0;
  try {
    result = request->Execute();  // a one-run job frees itself here: only the pointer's value is used after
  } catch (...) {
    VEK_LOG(LOG_DEBUG, "Exception occurred in ProcessRequests()");
    Error("Exception occurred in ProcessRequests()");
    result = -1;
  }
  if (result != 0) Error("Request execution failed");
  Info("Thread DONE");
}

bool ThreadPool::RemoveRequest(ThreadRequest* request) {
  if (request == nullptr) return false;
  return pool_.Remove(request);
}

bool ThreadPool::Destroy() {
  if (!IsCreated()) {
    Error("ThreadPool is already destroyed or not created yet");
    return false;
  }
  Info("Thread pool destroy requested");
  // The queued requests are dropped; the running ones end, then the workers are joined.
  if (!pool_.Stop(false)) {
    Error("Thread pool destruction failed");
    return false;
  }
  VEK_LOG(LOG_DEBUG, "DestroyPool success");
  Info("Thread Pool destroyed successfully");
  return true;
}
