/*
 * Appends printf-style text to a dated log file and prints console lines while the console is
 * shown. An entry is formatted first and then passed to WriteLog in pieces; each piece takes the
 * lock, opens the file, writes and closes it again. The file name is computed at the first write
 * and kept until the folder is set, the file passes its size limit or a test resets it. The
 * console path uses just an atomic flag and no lock.
 */
#include "dailylog/write_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace daily_log {

namespace {

constexpr long kRollBytes = 524288;
constexpr std::size_t kMaxNameLength = 259;

vek::Mutex g_lock;  // the log lock: whole WriteLog calls
std::string g_folder GUARDED_BY(g_lock);
std::string g_name GUARDED_BY(g_lock);
// Tells "not computed yet" from "computed and empty". Without it, a missing folder would have the
// name worked out again at each write.
bool g_nameComputed GUARDED_BY(g_lock) = false;
std::function<std::tm()> g_now;
std::atomic<bool> g_console{false};

std::tm LocalNow() {
  if (g_now) return g_now();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// "<folder>\log_YYYYMMDD.log" at the file-system boundary; empty when there is no folder or the
// name would be longer than a path may be.
std::string ComputeName() REQUIRES(g_lock) {
  if (g_folder.empty()) return {};
  const std::tm tm = LocalNow();
  char file[64];
  std::snprintf(file, sizeof file, "log_%04d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  const std::string name = g_folder + "\\" + file;
  // The limit applies to the name with backslashes, before ResolvePath converts it.
  if (name.size() > kMaxNameLength) return {};
  return win::ResolvePath(name);
}

// Measures with a copy of the arguments, since a va_list cannot be read twice, then formats into a
// buffer with one extra byte for the terminator. "ab%d" with 7 gives n = 3, a buffer of 4 and a
// string of 3. An empty result or a formatting error gives an empty string.
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

void WriteText(const std::string& text) {
  vek::MutexLock lock(g_lock);
  if (!g_nameComputed) {
    g_name = ComputeName();
    g_nameComputed = true;
  }
  if (g_name.empty()) return;
  std::FILE* f = std::fopen(g_name.c_str(), "a");
  if (!f) return;
  // The start position of an append stream is not fixed by the standard, so it is moved to the end
  // before ftell. A file of exactly 524288 bytes is still used; at 524289 the name is computed
  // again.
  std::fseek(f, 0, SEEK_END);
  if (std::ftell(f) > kRollBytes) {
    std::fclose(f);
    g_name = ComputeName();
    if (g_name.empty()) return;
    f = std::fopen(g_name.c_str(), "a");
    if (!f) return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  std::fclose(f);
}

}  // namespace

void SetLogFolder(const std::string& folder) {
  vek::MutexLock lock(g_lock);
  g_folder = folder;
  g_nameComputed = false;
}

std::string GetLogFolder() {
  vek::MutexLock lock(g_lock);
  return g_folder;
}

void WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  WriteText(text);
}

namespace {

void WriteEntry(const char* levelText, const char* file, int line, const std::string& message) {
  const std::tm tm = LocalNow();
  WriteLog("%04d-%02d-%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
           tm.tm_sec);
  WriteLog("%s", levelText);
  WriteLog("FILE:%s\t\tLINE:%d\t\t", file, line);
  // The message is already formatted, so it goes in as an argument: a "50%" inside it must not be
  // read as a format.
  WriteLog("%s", message.c_str());
  WriteLog("\n");
}

}  // namespace

void LogEntryAs(const char* levelText, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = Format(format, args);
  va_end(args);
  WriteEntry(levelText, file, line, message);
}

void LogEntry(LogLevel level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = Format(format, args);
  va_end(args);
  WriteEntry(level == LogLevel::Error ? " [DBG_ERROR] " : " [DBG_TERSE] ", file, line, message);
}

void SetConsoleShown(bool shown) { g_console.store(shown); }
bool ConsoleShown() { return g_console.load(); }

void ConsolePrint(const char* format, ...) {
  if (!g_console.load()) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

void SetLogClockForTest(std::function<std::tm()> now) {
  vek::MutexLock lock(g_lock);
  g_now = std::move(now);
}

void ResetLogForTest() {
  vek::MutexLock lock(g_lock);
  g_nameComputed = false;
  g_name.clear();
}

}  // namespace daily_log
