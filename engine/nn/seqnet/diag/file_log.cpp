/*
 * Buffers log text per file name in memory and lets one worker append it to disk. write() only
 * queues under the mutex, while run() wakes at intervals and calls flush(), which does the file
 * work under that same mutex. stop() queues the closing banners, flushes for the last time and
 * then ends the worker; start() can begin a new round afterwards.
 */
#include "engine/nn/seqnet/diag/file_log.h"

#include <chrono>
#include <cstdio>

#include "engine/framework/srconf.h"
#include "engine/nn/seqnet/seqnet_log.h"
#include "platform/win/file.h"

namespace seqnet {

namespace {
#define SEQNET_RULE "==============================================================\n"
static_assert(sizeof(SEQNET_RULE) == 64, "62 '=' and a line feed");
}  // namespace

const char* FileLogSingleton::opening_banner() { return SEQNET_RULE "\t \tLog Begin\n" SEQNET_RULE; }
const char* FileLogSingleton::closing_banner() { return SEQNET_RULE "\t \tLog End\n" SEQNET_RULE; }

FileLogSingleton& FileLogSingleton::instance() {
  static FileLogSingleton log;
  return log;
}

FileLogSingleton::~FileLogSingleton() { stop(); }

void FileLogSingleton::start() {
  vek::MutexLock g(mutex_);
  if (writer_.Running()) return;
  // run() leaves its loop as soon as it sees stopped_ set, so the flag is cleared before the job
  // is posted.
  stopped_ = false;
  if (writer_.Start(1)) writer_.Post([this] { run(); });
}

void FileLogSingleton::write(const std::string& text, const std::string& file) {
  vek::MutexLock g(mutex_);
  // flush() empties the deque but keeps the map entry, so added is true once per file name and the
  // opening banner is not repeated.
  auto [it, added] = files_.try_emplace(file);
  if (added) it->second.emplace_back(opening_banner());
  it->second.push_back(text);
}

void FileLogSingleton::stop() {
  {
    vek::MutexLock g(mutex_);
    // A second stop, such as the destructor's after an explicit one, adds no further banner.
    if (!stopped_)
      for (auto& [name, lines] : files_) lines.emplace_back(closing_banner());
    flush();
    stopped_ = true;
    cond_.notify_all();
  }
  // Called with the mutex released: run() needs it to return from its wait and see stopped_, so
  // joining under the lock would deadlock.
  writer_.Stop(true);
}

void FileLogSingleton::run() {
  vek::MutexLock lock(mutex_);
  while (!stopped_) {
    // The wait gives up the mutex, so writers can queue meanwhile; an early wake-up merely flushes
    // sooner.
    cond_.wait_for(lock, std::chrono::seconds(5));
    flush();
  }
}

void FileLogSingleton::flush() {
  for (auto& [name, lines] : files_) {
    if (lines.empty()) continue;
    std::FILE* f = std::fopen(win::NormalizePath(name).c_str(), "a");
    if (!f) {
      seqnet_log(LOG_LVL_ERR, "%s | cannot append to %s: %zu lines dropped", "FileLogSingleton::flush", name.c_str(),
                 lines.size());
      lines.clear();
      continue;
    }
    for (const std::string& line : lines) std::fprintf(f, "%s", line.c_str());
    lines.clear();
    std::fclose(f);
  }
}

std::string debug_file_path(const std::string& name) {
  // A handle parameter must not choose where the library appends: only the last part of the
  // name is kept, and never "." or "..".
  const std::size_t cut = name.find_last_of("/\\");
  // For example "a/b\\c.txt" becomes "c.txt", and "logs/" becomes empty and is rejected below.
  const std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
  if (plain.empty() || plain == "." || plain == "..") return std::string();
  return cfg::srconf::instance().log_file(plain.c_str());
}

}  // namespace seqnet
