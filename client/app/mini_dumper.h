#pragma once
// Crash dumps of the main client: on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
// the installed MiniDumper writes a minidump into the crash folder and the process ends at once.
//
// A signal handler may only make async-signal-safe calls, so everything the handler needs is
// prepared ahead: the dump name up to its time stamp (crash folder, resource number, version:
// PrepareDumpName, run at installation, before the configuration gives the version and before
// any account is signed in, and again with the run's configured version and the active item's
// number of the run's rows whenever the number or the version may have changed), the
// crash journal's path and the dump writer's system facts. In the handler the
// filter records the signal and errno in the crash journal ("Vek.exe", "APPCRASH", "signal",
// n, "errno", n), writes the dump and ends the process with exit code 0. The telemetry event
// "Event_Crash_LastError" is queued from that journal record at the next start
// (QueueCrashLastError).
#include <string>

#include "platform/dbghelp/minidump.h"
#include "platform/mfc/cstring.h"

class EventReports;

class MiniDumper {
 public:
  // The first instance installs the filter and stays the installed one; later ones install
  // nothing. quiet: write without asking (the handler can show nothing: a dumper that is not
  // quiet writes the same way).
  explicit MiniDumper(bool quiet);
  virtual ~MiniDumper();
  MiniDumper(const MiniDumper&) = delete;
  MiniDumper& operator=(const MiniDumper&) = delete;

  // Writes the dump and ends the process; returns only when no dump could be started (false).
  bool WriteDump(EXCEPTION_POINTERS* info);
  // Fills the dump path: the prepared prefix and the crash time, then ".dmp".
  virtual void BuildDumpFileName();
  virtual const void* GetUserStreams() { return nullptr; }
  virtual const char* GetErrorText() { return ""; }

  // The installed dumper, or null.
  static MiniDumper* Installed();
  // Prepares "<crash folder><number>_<version>_" for the handler (the crash folder is made), with
  // the program's version given (the run's ProgramConfig::version; empty before it is loaded) and
  // the active item's number (the Account of the run's current resource row; empty before one).
  static void PrepareDumpName(const std::string& version, const CString& account);
  // The dump file name of a crash at that time: "%s%s_%s_%ld.dmp" with the crash folder, the
  // active item's number given, the client version given and the low 32 bits of the time.
  static CString DumpFileName(long long crashTime, const std::string& version, const CString& account);
  // Test hook: forget the installed dumper and take the filter off.
  static void UninstallForTest();

  const char* DumpPath() const { return dumpPath_; }

 private:
  EXCEPTION_POINTERS* exception_ = nullptr;
  long long crashTime_ = 0;
  char dumpPath_[4096] = {};
  bool quiet_ = true;
};

// The unhandled-exception filter: EXCEPTION_CONTINUE_SEARCH without an installed dumper,
// otherwise it does not return.
LONG TopLevelExceptionFilter(EXCEPTION_POINTERS* info);

// "<program folder>\Temp\crash\" and its "BackUp\", each made when missing (one level).
CString GetCrashFolder();
CString GetBackupFolder();

// Queues "Event_Crash_LastError" ("errcode->%d,errmsg->%s" with the errno of the newest crash
// record and its text) once per crash record, to the run's event reports given; true when one was
// queued. It runs at the next start, not in the crash handler.
bool QueueCrashLastError(const EventReports& reports);
