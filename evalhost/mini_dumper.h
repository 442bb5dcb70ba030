#pragma once
// The host's crash-dump writer: on a fatal signal in any thread it writes a minidump of the
// faulting thread to "<program folder>\Temp\crash\_EvalHost_<seconds>.dmp" (creating the two
// folders) and ends the process with exit code 0, silently. Everything the crash needs is
// prepared when the dumper is installed; at the crash only async-signal-safe calls are made.
#include <cstdint>
#include <string>

#include "platform/dbghelp/minidump.h"

class MiniDumper {
 public:
  // Installs the process's dumper unless one is installed; false when one was already. The dumper
  // is always silent (the flag is taken and not used).
  static bool Install(const std::string& programFolder, bool silent = true);
  static bool Installed();
  // The unhandled-exception filter.
  static LONG TopLevelFilter(EXCEPTION_POINTERS* info);

  virtual ~MiniDumper() = default;

 protected:
  MiniDumper(const std::string& programFolder, bool silent);
  // Builds the dump file name from the crash time (and creates the crash folders).
  virtual void MakeDumpFileName();
  virtual MINIDUMP_TYPE GetDumpType() { return MiniDumpNormal; }
  virtual const char* GetErrorText() { return ""; }

 private:
  LONG Write(EXCEPTION_POINTERS* info);

  EXCEPTION_POINTERS* exceptionInfo_ = nullptr;
  std::int64_t crashTime_ = 0;
  char dumpFileName_[260] = {};
  char tempFolder_[260] = {};   // "<program folder>/Temp"
  char crashFolder_[260] = {};  // "<program folder>/Temp/crash/"
};
