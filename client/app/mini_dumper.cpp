#include "client/app/mini_dumper.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/db/user_tables.h"
#include "platform/dbghelp/crash_journal.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace {

std::atomic<MiniDumper*> g_installed{nullptr};

// The dump name up to its time stamp, in the system's path form; two slots so that a new name
// is written beside the one a crash may be reading.
constexpr size_t kPrefixSize = 4096;
vek::Mutex g_prepareLock;  // one preparation at a time
char g_prefix[2][kPrefixSize] GUARDED_BY(g_prepareLock);
std::atomic<int> g_prefixSlot{-1};

// Copies text into out at pos (bounded); the new position.
size_t Append(char* out, size_t pos, size_t size, const char* text) {
  while (*text != '\0' && pos + 1 < size) out[pos++] = *text++;
  out[pos] = '\0';
  return pos;
}

CString EnsureFolder(const CString& folder) {
  const std::string path = win::NormalizePath(folder.GetString());
  if (!win::IsDirectory(path)) ::CreateDirectory(folder.GetString(), nullptr);
  return folder;
}

CString DumpPrefix(const std::string& version, const CString& account) {
  return GetCrashFolder() + account + "_" + version.c_str() + "_";
}

}  // namespace

CString GetCrashFolder() {
  EnsureFolder(AppPaths::GetAppDirectory() + "\\Temp\\");
  return EnsureFolder(AppPaths::GetAppDirectory() + "\\Temp\\crash\\");
}

CString GetBackupFolder() { return EnsureFolder(GetCrashFolder() + "BackUp\\"); }

MiniDumper::MiniDumper(bool quiet) : quiet_(quiet) {
  MiniDumper* expected = nullptr;
  if (!g_installed.compare_exchange_strong(expected, this)) return;
  PrepareDumpName("", "");  // the version and the account follow once they are known
  win::PrepareCrashRecordFromSignal();
  SetUnhandledExceptionFilter(&TopLevelExceptionFilter);
}

MiniDumper::~MiniDumper() {
  MiniDumper* self = this;
  if (g_installed.compare_exchange_strong(self, nullptr)) SetUnhandledExceptionFilter(nullptr);
}

MiniDumper* MiniDumper::Installed() { return g_installed.load(); }

void MiniDumper::UninstallForTest() {
  g_installed.store(nullptr);
  SetUnhandledExceptionFilter(nullptr);
}

void MiniDumper::PrepareDumpName(const std::string& version, const CString& account) {
  const std::string prefix = win::ResolvePath(DumpPrefix(version, account).GetString());
  vek::MutexLock lock(g_prepareLock);
  const int next = g_prefixSlot.load() == 0 ? 1 : 0;
  Append(g_prefix[next], 0, kPrefixSize, prefix.c_str());
  g_prefixSlot.store(next);
}

CString MiniDumper::DumpFileName(long long crashTime, const std::string& version, const CString& account) {
  CString name;
  name.Format("%s%s_%s_%ld.dmp", GetCrashFolder().GetString(), account.GetString(),
              version.c_str(), static_cast<long>(static_cast<std::int32_t>(crashTime)));
  return name;
}

// A crash reads the slot the last preparation finished, never the one a preparation writes; it
// cannot wait for a lock.
void MiniDumper::BuildDumpFileName() NO_THREAD_SAFETY_ANALYSIS {
  dumpPath_[0] = '\0';
  const int slot = g_prefixSlot.load();
  if (slot < 0) return;
  size_t pos = Append(dumpPath_, 0, sizeof dumpPath_, g_prefix[slot]);
  // "%ld" of the low 32 bits, as the name has always been written.
  const auto low = static_cast<std::int32_t>(crashTime_);
  char digits[24];
  if (low < 0) pos = Append(dumpPath_, pos, sizeof dumpPath_, "-");
  const unsigned long long magnitude =
      low < 0 ? static_cast<unsigned long long>(-static_cast<long long>(low)) : static_cast<unsigned long long>(low);
  digits[win::FormatDecimal(magnitude, digits)] = '\0';
  pos = Append(dumpPath_, pos, sizeof dumpPath_, digits);
  Append(dumpPath_, pos, sizeof dumpPath_, ".dmp");
}

bool MiniDumper::WriteDump(EXCEPTION_POINTERS* info) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  crashTime_ = now.tv_sec;
  exception_ = info;
  BuildDumpFileName();
  // Nobody can be asked from inside a fatal signal: a dumper that is not quiet writes too.
  (void)quiet_;
  if (dumpPath_[0] == '\0') return false;
  const int fd = ::open(dumpPath_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    MINIDUMP_EXCEPTION_INFORMATION ex;
    ex.ThreadId = static_cast<DWORD>(::syscall(SYS_gettid));
    ex.ExceptionPointers = exception_;
    ex.ClientPointers = FALSE;
    MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), fd, MiniDumpNormal, &ex, GetUserStreams(), nullptr);
    ::close(fd);
  }
  // Nothing else runs: no destructor, no release step.
  ::_exit(0);
}

LONG TopLevelExceptionFilter(EXCEPTION_POINTERS* info) {
  MiniDumper* dumper = g_installed.load();
  if (dumper == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  // The signal and errno go to the crash journal; the event is queued from there at the next
  // start (nothing here may allocate or lock).
  char signalText[24], errnoText[24];
  const int sig = info && info->ExceptionRecord ? static_cast<int>(info->ExceptionRecord->ExceptionCode) : 0;
  const int err = info && info->ExceptionRecord ? info->ExceptionRecord->Errno : 0;
  signalText[win::FormatDecimal(static_cast<unsigned>(sig), signalText)] = '\0';
  errnoText[win::FormatDecimal(static_cast<unsigned>(err < 0 ? 0 : err), errnoText)] = '\0';
  const char* strings[] = {"Vek.exe", "APPCRASH", "signal", signalText, "errno", errnoText};
  win::AppendCrashRecordFromSignal(EVENTLOG_INFORMATION_TYPE, strings, 6);
  dumper->WriteDump(info);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool QueueCrashLastError(const EventReports& reports) {
  HANDLE log = OpenEventLogA(nullptr, "Application");
  if (log == nullptr) return false;
  std::vector<char> buffer(4096);
  bool found = false;
  DWORD written = 0;
  int err = 0;
  while (!found) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &read, &needed)) {
      break;
    }
    for (DWORD pos = 0; pos + sizeof(EVENTLOGRECORD) <= read && !found;) {
      EVENTLOGRECORD record;
      std::memcpy(&record, buffer.data() + pos, sizeof(record));
      if (record.Length < sizeof(EVENTLOGRECORD) || pos + record.Length > read) break;
      if (record.StringOffset < record.DataOffset && record.DataOffset <= record.Length) {
        std::vector<std::string> strings;
        const char* p = buffer.data() + pos + record.StringOffset;
        const char* end = buffer.data() + pos + record.DataOffset;
        for (WORD i = 0; i < record.NumStrings && p < end; ++i) {
          const size_t n = strnlen(p, static_cast<size_t>(end - p));
          strings.emplace_back(p, n);
          p += n + 1;
        }
        if (strings.size() == 6 && strings[1] == "APPCRASH" && strings[2] == "signal" && strings[4] == "errno") {
          found = true;
          written = record.TimeWritten;
          err = std::atoi(strings[5].c_str());
        }
      }
      pos += record.Length;
    }
  }
  CloseEventLog(log);
  if (!found) return false;
  // Once per record: the record's time is kept as the last one reported.
  CString stamp;
  stamp.Format("%010u", static_cast<unsigned>(written));
  if (!(stamp > CUserOperTable::getLastRecordTime("CrashLastError"))) return false;
  CUserOperTable::insert("CrashLastError", "", stamp);
  CString text;
  text.Format("errcode->%d,errmsg->%s", err, std::strerror(err));
  reports.TrackEvent("Event_Crash_LastError", text, "", "");
  return true;
}
