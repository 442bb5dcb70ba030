#pragma once
// The updater's log: one file per severity in its log folder, each line with its time, severity,
// source file and line. A line of a severity is written to its own file and to the files of the
// lower severities (the INFO file holds everything), and to standard error. Files are named
// "<SEVERITY>.<yyyymmdd-hhmmss>.<pid>.<program name>" ("INFO.20261219-201500.4242._uLOG_"),
// each opened at its first line. Every line is written at once under one lock.
#include <sstream>
#include <string>

namespace vekupdate {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

// Sets the log up: lines below `minLevel` are dropped. Without a call nothing is written to
// files (lines still reach standard error).
void InitLogging(const std::string& folder, const std::string& programName, int minLevel = 0);
// Closes the log files; later lines go to standard error only.
void ShutdownLogging();
// The path of the file of a severity, empty while it has not been opened.
std::string LogFilePath(LogLevel level);

// One line, written when the object goes.
class LogLine {
 public:
  LogLine(LogLevel level, const char* file, int line) : level_(level), file_(file), line_(line) {}
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  std::ostream& stream() { return text_; }

 private:
  LogLevel level_;
  const char* file_;
  int line_;
  std::ostringstream text_;
};

}  // namespace vekupdate

#define ULOG_INFO ::vekupdate::LogLine(::vekupdate::LogLevel::Info, __FILE__, __LINE__).stream()
#define ULOG_WARNING ::vekupdate::LogLine(::vekupdate::LogLevel::Warning, __FILE__, __LINE__).stream()
#define ULOG_ERROR ::vekupdate::LogLine(::vekupdate::LogLevel::Error, __FILE__, __LINE__).stream()
