#pragma once
// Log front-ends of an engine library. Each library has its own module logger; while none is
// open (the pointer is null) nothing is written.

class Log_Impl_T;

namespace scom {
// This library's module logger (null while none is open), whether the library owns it, and how
// many users hold it.
Log_Impl_T*& module_logger();
bool& module_logger_owned();
int& module_logger_users();
// Writers hold this shared while they use the module logger; releasing the logger holds it
// exclusively, so a line being written never meets a deleted logger.
class module_logger_guard {
 public:
  explicit module_logger_guard(bool exclusive);
  ~module_logger_guard();
  module_logger_guard(const module_logger_guard&) = delete;
  module_logger_guard& operator=(const module_logger_guard&) = delete;

 private:
  bool exclusive_;
};
}  // namespace scom

void log_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));    // level 0x02, then flush
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // level 0x04, then flush
void log_info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));     // level 0x08
void log_debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));    // level 0x20
void log_perf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));     // level 0x40
void log_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));    // level 0x80
