#include "client/core/vek_global.h"

#include <cstdlib>

#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

std::atomic<bool> VekGlobal::initRunning{false};

namespace {

vek::Mutex g_tlmLock;  // the making and the freeing of the record
std::atomic<CTlmInfo*> g_tlmInfo{nullptr};

}  // namespace

// The pool object is never destroyed, so a thread that posts to it while the process ends gets a
// refusal instead of a destroyed pool; its workers are still stopped and joined at exit, where a
// static pool's destructor did that.
ThreadPool& VekGlobal::GetThreadPool() {
  static ThreadPool* pool = new ThreadPool;
  static std::once_flag once;
  std::call_once(once, [] {
    pool->Create(20, nullptr);
    std::atexit([] {
      if (pool->IsCreated()) pool->Destroy();
    });
  });
  return *pool;
}

CNativeLogger* VekGlobal::GetNativeLogger() {
  static CNativeLogger* logger = [] {
    auto* l = new CNativeLogger();
    VEK_LOG(LOG_INFO, "Init CNativeLogger completed");
    return l;
  }();
  return logger;
}

CTlmInfo* VekGlobal::GetTlmInfo() EXCLUDES(g_tlmLock) {
  if (CTlmInfo* info = g_tlmInfo.load()) return info;
  vek::MutexLock lock(g_tlmLock);
  if (g_tlmInfo.load() == nullptr) g_tlmInfo.store(new CTlmInfo);
  return g_tlmInfo.load();
}

void VekGlobal::ReleaseTlmInfo() EXCLUDES(g_tlmLock) {
  vek::MutexLock lock(g_tlmLock);
  delete g_tlmInfo.exchange(nullptr);
}

void VekGlobal::LoadLogLevel(const std::string& configIniPath) {
  std::string text = GetPrivateProfileStdString("System", "LogLevel", "1", configIniPath.c_str());
  SetLogLevel(std::atoi(text.c_str()));
  VEK_LOG(LOG_INFO, "LogLevel = %s", text.c_str());
}

