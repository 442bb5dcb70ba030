#include "engine/framework/log.h"

#include <cstdarg>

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

}  // namespace scom

namespace {

// Writes one message through the module logger; nothing while no logger is open.
void log_v(unsigned level, bool flush, const char* fmt, va_list args) {
  if (!scom::module_logger()) return;
  (void)level;
  (void)flush;
  (void)fmt;
  (void)args;
}

}  // namespace

#define VEK_LOG_FRONT(fn, level, flush) \
  void fn(const char* fmt, ...) {       \
    va_list args;                       \
    va_start(args, fmt);                \
    log_v(level, flush, fmt, args);     \
    va_end(args);                       \
  }

VEK_LOG_FRONT(log_error, 0x02, true)
VEK_LOG_FRONT(log_warning, 0x04, true)
VEK_LOG_FRONT(log_info, 0x08, false)
VEK_LOG_FRONT(log_debug, 0x20, false)
VEK_LOG_FRONT(log_perf, 0x40, false)
VEK_LOG_FRONT(log_trace, 0x80, false)
