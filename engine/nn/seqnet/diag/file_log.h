#pragma once
// The library's debug file log (FileLogSingleton): text lines collected per named file in memory
// and appended to the files by one writer thread (a worker of the suite's pool) every five seconds, and at stop. A file gets an
// opening banner the first time it receives lines in the process and a closing banner at every
// stop. SeqnetInitialize starts it, SeqnetUninitialize stops it; its only writer is SeqnetStop,
// which records a stopped handle's name when the handle's is_debug_on is set.
//
// A file that cannot be opened for appending loses its pending lines, with one error line in the
// library log. Callers never wait for the disk.
#include <deque>
#include <map>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

namespace seqnet {

class FileLogSingleton {
 public:
  static FileLogSingleton& instance();
  ~FileLogSingleton();
  FileLogSingleton(const FileLogSingleton&) = delete;
  FileLogSingleton& operator=(const FileLogSingleton&) = delete;

  // Clears the stopped state and starts the writer thread (one; nothing when it runs already).
  void start();
  // Appends text to the file's pending lines (a new file's lines begin with the opening banner).
  void write(const std::string& text, const std::string& file);
  // Closing banners for every known file (unless stopped already), the last flush, the writer
  // joined.
  void stop();

  static const char* opening_banner();
  static const char* closing_banner();

 private:
  FileLogSingleton() = default;
  void run();
  void flush() REQUIRES(mutex_);
  std::map<std::string, std::deque<std::string>> files_ GUARDED_BY(mutex_);
  bool stopped_ GUARDED_BY(mutex_) = true;
  vek::Mutex mutex_;
  vek::CondVar cond_;
  // The writer: one worker running run() until stopped_, last so that it ends first.
  win::WorkerPool writer_;
};

// The debug file of a handle's debug_log_filename: its plain name (folders and "..": dropped) in
// the engine's log folder; empty when no name is left.
std::string debug_file_path(const std::string& name);

}  // namespace seqnet
