/*
 * Install resolves the folder paths into fixed buffers and publishes one dumper through an atomic
 * pointer; at a crash the filter picks that object up, and Write builds the name, opens the file,
 * dumps and exits. The crash path works on char arrays rather than std::string, because the heap
 * may be locked or damaged at that moment.
 */
#include "evalhost/mini_dumper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/win/file.h"

namespace {

std::atomic<MiniDumper*> g_dumper{nullptr};

// Cuts a long path so the terminator fits: a 260-byte buffer takes at most 259 characters. The
// size must be at least 1, or size - 1 wraps.
void CopyPath(char* out, std::size_t size, const std::string& path) {
  const std::size_t n = path.size() < size - 1 ? path.size() : size - 1;
  std::memcpy(out, path.data(), n);
  out[n] = '\0';
}

// Appends text to a NUL-terminated buffer of the given size (async-signal-safe).
void Append(char* out, std::size_t size, const char* text, std::size_t length) {
  std::size_t at = std::strlen(out);
  for (std::size_t i = 0; i < length && at + 1 < size; ++i) out[at++] = text[i];
  out[at] = '\0';
}

}  // namespace

MiniDumper::MiniDumper(const std::string& programFolder, bool /*silent*/) {
  CopyPath(tempFolder_, sizeof tempFolder_, win::ResolvePath(programFolder + "\\Temp"));
  std::string crash = win::ResolvePath(programFolder + "\\Temp\\crash");
  CopyPath(crashFolder_, sizeof crashFolder_, crash + "/");
}

bool MiniDumper::Install(const std::string& programFolder, bool silent) {
  if (g_dumper.load()) return false;
  win::PrepareMiniDumpWriter();
  auto* dumper = new MiniDumper(programFolder, silent);
  MiniDumper* none = nullptr;
  // Two threads can both pass the check above; the exchange lets one publish, and the other
  // deletes its own object.
  if (!g_dumper.compare_exchange_strong(none, dumper)) {
    delete dumper;
    return false;
  }
  // Registered only after the pointer is published, so the filter finds a dumper as soon as it can
  // be called.
  SetUnhandledExceptionFilter(&MiniDumper::TopLevelFilter);
  return true;
}

bool MiniDumper::Installed() { return g_dumper.load() != nullptr; }

LONG MiniDumper::TopLevelFilter(EXCEPTION_POINTERS* info) {
  MiniDumper* dumper = g_dumper.load();
  if (!dumper) return EXCEPTION_CONTINUE_SEARCH;
  return dumper->Write(info);
}

void MiniDumper::MakeDumpFileName() {
  ::mkdir(tempFolder_, 0700);
  ::mkdir(crashFolder_, 0700);
  // Append writes at the current terminator, so the name has to be emptied first. A crash time of
  // 1700000000 ends it in "_EvalHost_1700000000.dmp".
  dumpFileName_[0] = '\0';
  Append(dumpFileName_, sizeof dumpFileName_, crashFolder_, std::strlen(crashFolder_));
  static const char kStem[] = "_EvalHost_";
  Append(dumpFileName_, sizeof dumpFileName_, kStem, sizeof kStem - 1);
  char digits[24];
  const int n = win::FormatDecimal(static_cast<std::uint32_t>(crashTime_), digits);
  Append(dumpFileName_, sizeof dumpFileName_, digits, static_cast<std::size_t>(n));
  Append(dumpFileName_, sizeof dumpFileName_, ".dmp", 4);
}

LONG MiniDumper::Write(EXCEPTION_POINTERS* info) {
  crashTime_ = static_cast<std::int64_t>(::time(nullptr));
  exceptionInfo_ = info;
  MakeDumpFileName();
  const int fd = ::open(dumpFileName_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // When the file cannot be opened the dump is skipped, and the process still ends through _exit,
  // which runs no atexit handlers or static destructors.
  if (fd >= 0) {
    MINIDUMP_EXCEPTION_INFORMATION ex;
    ex.ThreadId = static_cast<DWORD>(::syscall(SYS_gettid));
    ex.ExceptionPointers = exceptionInfo_;
    ex.ClientPointers = FALSE;
    MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), fd, GetDumpType(), &ex, nullptr, nullptr);
    ::close(fd);
  }
  // Silent: no message at any step; the process ends with 0.
  ::_exit(0);
}
