#pragma once
// Crash dumps: the unhandled-exception filter of a process (run on a fatal signal) and the writer
// of a minidump file ("MDMP").
//
// SetUnhandledExceptionFilter installs one handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT
// (on an alternate stack for the installing thread). On such a signal in any thread the filter is
// called with the signal as an exception record and the thread's machine context:
//  - EXCEPTION_EXECUTE_HANDLER: the filter has done its work; the process ends with 128 + signal
//    unless the filter ended it itself;
//  - EXCEPTION_CONTINUE_SEARCH: the handler that was installed before takes the signal.
// Only one thread runs the filter; a second thread that faults meanwhile waits for the end.
//
// MiniDumpWriteDump writes, with async-signal-safe calls into buffers prepared beforehand, a
// minidump of the calling thread: the header and stream directory, system information (AMD64,
// processor count, kernel release), the exception (signal, signal code, fault address), the
// thread with its register context and the top of its stack (memory list), and the module list
// read from /proc/self/maps. The file is a descriptor open for writing (the layer has no file
// handles); everything is little-endian, laid out as the minidump format lays it out.
#include "platform/win/types.h"

struct EXCEPTION_RECORD {
  DWORD ExceptionCode = 0;       // the signal number
  DWORD ExceptionFlags = 0;      // the signal code (si_code)
  void* ExceptionAddress = nullptr;  // the faulting address (si_addr)
  int Errno = 0;                 // errno when the signal arrived
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord = nullptr;
  void* ContextRecord = nullptr;  // the thread's ucontext_t
};

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* info);

// Installs the filter for the whole process (null uninstalls it: the signals go back to the
// handlers from before) and returns the previous filter.
VEK_EXPORT LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

enum MINIDUMP_TYPE : DWORD { MiniDumpNormal = 0 };

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId = 0;
  EXCEPTION_POINTERS* ExceptionPointers = nullptr;
  BOOL ClientPointers = FALSE;
};

// Stream types written.
constexpr DWORD MD_THREAD_LIST_STREAM = 3;
constexpr DWORD MD_MODULE_LIST_STREAM = 4;
constexpr DWORD MD_MEMORY_LIST_STREAM = 5;
constexpr DWORD MD_EXCEPTION_STREAM = 6;
constexpr DWORD MD_SYSTEM_INFO_STREAM = 7;
constexpr DWORD MD_SIGNATURE = 0x504d444d;  // "MDMP"

// Writes the dump of the current process into the descriptor. Without exception information
// the calling thread's own context is dumped and no exception stream is written. Every dump
// type is written as a normal dump. FALSE when the process is not the current one or a write
// fails. Safe to call from the filter; prepare it first (the filter's installation does).
VEK_EXPORT BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, int file, MINIDUMP_TYPE dumpType,
                                  const MINIDUMP_EXCEPTION_INFORMATION* exceptionParam, const void* userStreamParam,
                                  const void* callbackParam);

namespace win {
// Gathers what the dump writer needs before a crash (system information); idempotent.
VEK_EXPORT void PrepareMiniDumpWriter();
// Writes an unsigned number in decimal into out (room for 21 bytes), async-signal-safe;
// returns the digits written (no terminator).
VEK_EXPORT int FormatDecimal(unsigned long long value, char* out);
}  // namespace win
