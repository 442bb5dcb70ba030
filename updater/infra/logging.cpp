#include "platform/base/mutex.h"
#include "updater/infra/logging.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace vekupdate {

namespace {

constexpr const char* kNames[] = {"INFO", "WARNING", "ERROR"};
constexpr const char kShort[] = {'I', 'W', 'E'};

struct LogState {
  vek::Mutex lock;
  bool initialised = false;
  std::string folder GUARDED_BY(lock);
  std::string program;
  int minLevel GUARDED_BY(lock) = 0;
  std::string stamp GUARDED_BY(lock);  // yyyymmdd-hhmmss of the set-up
  std::FILE* files[3] = {nullptr, nullptr, nullptr};
  std::string paths[3];
};

LogState& State() {
  static LogState* state = new LogState;  // lines may still be written during exit
  return *state;
}

std::string BaseName(const char* path) {
  std::string p = path != nullptr ? path : "";
  std::size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::FILE* FileOf(LogState& s, int level) REQUIRES(s.lock) {
  if (s.files[level] != nullptr) return s.files[level];
  std::error_code ec;
  std::filesystem::create_directories(s.folder, ec);
  std::string path = (std::filesystem::path(s.folder) / (std::string(kNames[level]) + "." + s.stamp + "." +
                                                         std::to_string(::getpid()) + "." + s.program))
                         .string();
  s.files[level] = std::fopen(path.c_str(), "ab");
  if (s.files[level] != nullptr) s.paths[level] = path;
  return s.files[level];
}

void CloseAll(LogState& s) {
  for (int i = 0; i < 3; ++i) {
    if (s.files[i] != nullptr) std::fclose(s.files[i]);
    s.files[i] = nullptr;
    s.paths[i].clear();
  }
}

}  // namespace

void InitLogging(const std::string& folder, const std::string& programName, int minLevel) {
  LogState& s = State();
  vek::MutexLock guard(s.lock);
  CloseAll(s);
  s.folder = folder;
  s.program = programName;
  s.minLevel = minLevel;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  s.stamp = stamp;
  s.initialised = true;
}

void ShutdownLogging() {
  LogState& s = State();
  vek::MutexLock guard(s.lock);
  CloseAll(s);
  s.initialised = false;
}

std::string LogFilePath(LogLevel level) {
  LogState& s = State();
  vek::MutexLock guard(s.lock);
  return s.paths[static_cast<int>(level)];
}

LogLine::~LogLine() {
  LogState& s = State();
  const int level = static_cast<int>(level_);
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  char head[64];
  std::snprintf(head, sizeof head, "%c%02d%02d %02d:%02d:%02d.%06ld ", kShort[level], local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(ts.tv_nsec / 1000));
  std::string line = std::string(head) + std::to_string(::getpid()) + " " + BaseName(file_) + ":" +
                     std::to_string(line_) + "] " + text_.str() + "\n";
  vek::MutexLock guard(s.lock);
  if (level < s.minLevel) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (!s.initialised) return;
  for (int i = 0; i <= level; ++i) {
    if (std::FILE* f = FileOf(s, i)) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fflush(f);
    }
  }
}

}  // namespace vekupdate
