#include "client/core/log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>

#include "platform/win/file.h"
#include "vek_paths.h"

int g_vekLogThreshold = LOG_DEBUG;

namespace {

// The state of the log, made once and never destroyed: workers (the thread pool, timer threads,
// watchers) may still write entries while the process runs its exit handlers.
struct LogState {
  std::mutex lock;
  std::string folder;  // empty: entries are dropped
  std::string filePath;
  bool pathComputed = false;
  long long (*dateSource)() = nullptr;
};
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

constexpr long kRollOverBytes = 524288;

std::string ComputePath() {
  LogState& state = State();
  std::time_t now = state.dateSource != nullptr ? static_cast<std::time_t>(state.dateSource()) : std::time(nullptr);
  std::tm tmv{};
  localtime_r(&now, &tmv);
  char name[64];
  std::snprintf(name, sizeof(name), "\\log_%04d%02d%02d.log", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday);
  return state.folder + name;
}

FILE* OpenForAppend(const std::string& path) {
  std::string real = win::ResolvePath(path);
  return std::fopen(real.c_str(), "ab");
}

const char* LevelText(int level) {
  switch (level) {
    case LOG_VERBOSE: return " [VERBOSE] ";
    case LOG_DEBUG: return " [DEBUG] ";
    case LOG_INFO: return " [INFO] ";
    case LOG_WARNING: return " [WARNING] ";
    case LOG_ERROR: return " [ERROR] ";
    case LOG_FATAL: return " [FATAL] ";
    default: return "";
  }
}

// The source file of an entry, from the source root. A compiler cache may hand the compiler
// the file relative to the build folder ("../client/x.cpp"): such a name is read from there.
std::string SourceRelative(const char* file) {
  namespace fs = std::filesystem;
  static const fs::path& root = *new fs::path(fs::path(VEK_SOURCE_DIR).lexically_normal());
  static const fs::path& build = *new fs::path(VEK_BUILD_DIR);
  fs::path p(file);
  if (p.is_relative()) p = build / p;
  const fs::path rel = p.lexically_normal().lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return file;
  return rel.generic_string();
}

void WriteEntryV(const char* timeText, const char* levelText, const char* sourceText, const char* format,
                 va_list args) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  if (state.folder.empty()) return;  // no folder yet: the entry is dropped
  if (!state.pathComputed) {
    state.filePath = ComputePath();
    state.pathComputed = true;
  }
  FILE* f = OpenForAppend(state.filePath);
  if (f == nullptr) return;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  if (size > kRollOverBytes) {
    std::fclose(f);
    state.filePath = ComputePath();
    f = OpenForAppend(state.filePath);
    if (f == nullptr) return;
  }
  std::fputs(timeText, f);
  std::fputs(levelText, f);
  std::fputs(sourceText, f);
  std::vfprintf(f, format, args);
  std::fputs("\r\n", f);
  std::fflush(f);
  std::fclose(f);
}

}  // namespace

void SetLogFolder(const std::string& folder) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.folder = folder;
}

void SetLogLevel(int level) {
  if (level > g_vekLogThreshold) g_vekLogThreshold = level;
}

int GetLogLevel() { return g_vekLogThreshold; }

void WriteAppLog(const char* timeText, const char* levelText, const char* sourceText, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteEntryV(timeText, levelText, sourceText, format, args);
  va_end(args);
}

void VekLogWrite(int level, const char* file, int line, const char* format, ...) {
  struct timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tmv{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tmv);
  char timeText[32];
  std::snprintf(timeText, sizeof(timeText), "%02d-%02d %02d:%02d:%02d:%03d ", tmv.tm_mon + 1, tmv.tm_mday,
                tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  std::string source = SourceRelative(file);
  char lineText[32];
  std::snprintf(lineText, sizeof(lineText), "[%d]\t", line);
  source += lineText;
  va_list args;
  va_start(args, format);
  WriteEntryV(timeText, LevelText(level), source.c_str(), format, args);
  va_end(args);
}

std::string CurrentLogFilePath() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return state.pathComputed ? state.filePath : std::string();
}

void SetLogDateSourceForTest(long long (*now)()) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.dateSource = now;
}

void ResetLogForTest() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.folder.clear();
  state.filePath.clear();
  state.pathComputed = false;
  g_vekLogThreshold = LOG_DEBUG;
}

namespace {
const char* const kSecretNames = "token|password|pwd|ticket|code|sign|signature";
}

// The patterns are built once and never destroyed: pool threads may still log while the process
// runs its exit handlers.
std::string RedactSecrets(const std::string& text) {
  // A name may carry a prefix ("old_password", "suc_user_token").
  static const std::regex& json = *new std::regex(
      std::string("(\"(?:[A-Za-z0-9]+_)*(?:") + kSecretNames + ")\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)",
      std::regex::icase);
  static const std::regex& url = *new std::regex(
      std::string("([?&](?:[A-Za-z0-9]+_)*(?:") + kSecretNames + ")=)[^&\\s\"']*", std::regex::icase);
  static const std::regex& sql =
      *new std::regex(std::string("(\\b(?:") + kSecretNames + ")\\s*=\\s*)'(?:[^']|'')*'", std::regex::icase);
  std::string out = std::regex_replace(text, json, "$1\"***\"");
  out = std::regex_replace(out, url, "$1***");
  out = std::regex_replace(out, sql, "$1'***'");
  return out;
}

std::string RedactSql(const std::string& sql) {
  static const std::regex& sensitive = *new std::regex("\\b(token|password|user)\\b", std::regex::icase);
  static const std::regex& literal = *new std::regex("'(?:[^']|'')*'");
  if (std::regex_search(sql, sensitive)) return std::regex_replace(sql, literal, "'***'");
  return RedactSecrets(sql);
}
