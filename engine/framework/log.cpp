#include "engine/framework/log.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "engine/framework/log_impl.h"
#include "platform/base/mutex.h"

namespace scom {

Log_Impl_T*& module_logger() {
  static Log_Impl_T* logger = nullptr;
  return logger;
}

bool& module_logger_owned() {
  static bool owned = false;
  return owned;
}

int& module_logger_users() {
  static int users = 0;
  return users;
}

namespace {
// Writer-preferring, so a release is not starved by threads that log without pause. Made in
// static storage and never destroyed: threads may log during the process's exit.
vek::SharedMutex& logger_lock() {
  alignas(vek::SharedMutex) static unsigned char storage[sizeof(vek::SharedMutex)];
  static vek::SharedMutex* lock = new (storage) vek::SharedMutex(vek::SharedMutex::Prefer::kWriters);
  return *lock;
}
}  // namespace

// The guard takes the lock one way or the other by its argument, which the analysis cannot follow.
module_logger_guard::module_logger_guard(bool exclusive) NO_THREAD_SAFETY_ANALYSIS : exclusive_(exclusive) {
  if (exclusive_) logger_lock().lock();
  else logger_lock().lock_shared();
}

module_logger_guard::~module_logger_guard() NO_THREAD_SAFETY_ANALYSIS {
  if (exclusive_) logger_lock().unlock();
  else logger_lock().unlock_shared();
}

}  // namespace scom

namespace {

// Formats into a 40960-byte buffer (only when the level is on) and hands the text to the module
// logger; error and warning lines then flush the file.
void log_v(int level, bool flush, const char* fmt, va_list args) {
  scom::module_logger_guard guard(false);
  Log_Impl_T* logger = scom::module_logger();
  if (!logger || logger->settings().output() == 0) return;
  char buf[LOG_LINE_MAX];
  buf[0] = '\0';
  if ((logger->settings().level() & level) && fmt) std::vsnprintf(buf, sizeof buf, fmt, args);
  logger->log_msg_i(nullptr, level, 0, buf);
  if (flush) log_flush(logger);
}

}  // namespace

#define VEK_LOG_FRONT(fn, level, flush) \
  void fn(const char* fmt, ...) {       \
    va_list args;                       \
    va_start(args, fmt);                \
    log_v(level, flush, fmt, args);     \
    va_end(args);                       \
  }

VEK_LOG_FRONT(log_error, LOG_LVL_ERR, true)
VEK_LOG_FRONT(log_warning, LOG_LVL_WAN, true)
VEK_LOG_FRONT(log_info, LOG_LVL_INF, false)
VEK_LOG_FRONT(log_debug, LOG_LVL_DBG, false)
VEK_LOG_FRONT(log_perf, LOG_LVL_PRF, false)
VEK_LOG_FRONT(log_trace, LOG_LVL_TRC, false)
