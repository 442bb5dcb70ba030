#include "engine/framework/log_verbose.h"

#include <cstdarg>
#include <cstdio>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"

void log_verbose(const char* fmt, ...) {
  scom::module_logger_guard guard(false);
  Log_Impl_T* logger = scom::module_logger();
  if (!logger || logger->settings().output() == 0) return;
  char buf[LOG_LINE_MAX];
  buf[0] = '\0';
  if ((logger->settings().level() & LOG_LVL_VBS) && fmt) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
  }
  logger->log_msg_i(nullptr, LOG_LVL_VBS, 0, buf);
}
