/*
 * Formats one log line into a stack buffer of LOG_LINE_MAX bytes, cutting longer text, and passes
 * it to the module logger when that level bit is enabled.
 */
#include "engine/nn/seqnet/seqnet_log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/framework/log.h"

namespace seqnet {

void seqnet_log(int level, const char* fmt, ...) {
  scom::module_logger_guard guard(false);
  Log_Impl_T* logger = scom::module_logger();
  if (!logger || logger->settings().output() == 0 || !(logger->settings().level() & level) || !fmt) return;
  char buf[LOG_LINE_MAX];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  logger->log_msg_i(nullptr, level, 0, buf);
  // Levels up to LOG_LVL_WAN are flushed as soon as they are logged.
  if (level <= LOG_LVL_WAN) log_flush(logger);
}

void seqnet_log_code(const char* name, int value) {
  seqnet_log(LOG_LVL_ERR, "Error! The error string is -> %s = %d\n", name, value);
}

}  // namespace seqnet
