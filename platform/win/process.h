#pragma once
// Processes: starting programs (by argument vector, never through a shell), finding the user's
// processes by executable name, ending them, waiting for them, and the current ids.
//
// A program named "X.exe" is the staged file "X"; a bare program name is looked up in the
// program folder first, then on PATH. Process names are given in the system form ("EvalHost.exe")
// or as the file name ("EvalHost"); both match a process running the file "EvalHost".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/sync.h"
#include "platform/win/types.h"

struct STARTUPINFO {
  DWORD cb = sizeof(STARTUPINFO);
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x1FFFFF;

VEK_EXPORT DWORD GetCurrentProcessId();
// The kernel thread id: small, unique among live threads, stable for the thread's life.
VEK_EXPORT DWORD GetCurrentThreadId();
// A pseudo handle that stands for the current process (CloseHandle accepts and ignores it).
VEK_EXPORT HANDLE GetCurrentProcess();

// applicationName may be null: the program is then the first word of commandLine. commandLine
// is split as the system splits command lines (blanks separate, "..." groups, \" is a quote).
// currentDirectory, when given, is the child's working folder. The child inherits no handles
// (descriptors other than 0-2) and runs the argument vector directly. The process handle is
// signalled when the child ends; hThread is a second handle to the same process.
VEK_EXPORT BOOL CreateProcess(const char* applicationName, char* commandLine, void* processAttributes,
                              void* threadAttributes, BOOL inheritHandles, DWORD creationFlags, void* environment,
                              const char* currentDirectory, STARTUPINFO* startupInfo,
                              PROCESS_INFORMATION* processInformation);
// A handle to a running process of any user (waits and queries); null with
// ERROR_INVALID_PARAMETER when there is no such process.
VEK_EXPORT HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while running. The exit code is known for children started here; another
// process that ended reads 0.
VEK_EXPORT BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Ends the process at once (SIGKILL), only when it belongs to the same user (else
// ERROR_ACCESS_DENIED). The current-process pseudo handle ends this process with the code.
VEK_EXPORT BOOL TerminateProcess(HANDLE process, UINT exitCode);

// ShellExecute: "open" (or null, "runas") of a program starts it with parameters split as a
// command line; of an http/https address, a document or a folder, hands it to the desktop's
// opener (xdg-open) by argument vector. Other address schemes are refused. The show command
// is ignored. Returns a value greater than 32 on success, else an error number (2 not found,
// 5 refused, 31 no opener).
VEK_EXPORT HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                                  const char* directory, int showCommand);

namespace win {

struct ProcessEntry {
  DWORD pid = 0;
  DWORD parentPid = 0;
  unsigned uid = 0;
  std::string exeName;  // system form: "EvalHost.exe"
  std::string exePath;  // empty when it cannot be read (another user's process)
};

// Splits a command line as the system does for a program's arguments.
VEK_EXPORT std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Starts a program with an argument vector (args exclude the program). Returns the process id,
// 0 on failure (last error set). The child is reaped by the layer; use OpenProcess or
// WaitForProcessExit to wait for it.
VEK_EXPORT DWORD StartProcess(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workingFolder = {});
// Running processes (zombies excluded).
VEK_EXPORT std::vector<ProcessEntry> ListProcesses();
// Whether a process belongs to this desktop session: the session is the runtime folder its
// windows, mailboxes and shared memory live in (XDG_RUNTIME_DIR, as the process was started).
// Without one of our own every process is in it; a process whose environment cannot be read
// (another user's) is not.
VEK_EXPORT bool InThisSession(DWORD pid);
// Ids of the processes whose executable matches name ("X.exe" or "X"); exactCase false matches
// ignoring ASCII case. sameUserOnly limits the result to this user's processes of this session
// (InThisSession). The current process is included.
VEK_EXPORT std::vector<DWORD> FindProcessesByName(const std::string& name, bool exactCase = true,
                                                  bool sameUserOnly = false);
VEK_EXPORT bool IsProcessAlive(DWORD pid);
// Whether a living process is stopped by a signal (SIGSTOP, SIGTSTP: state 'T'): it runs nothing,
// its windows answer nothing, until it is continued. A process stopped by its tracer (a debugger's
// stop, 't') is not counted.
VEK_EXPORT bool IsProcessStopped(DWORD pid);
// The processor time a living process has used so far (all its threads, user and system), in
// milliseconds at the system's tick resolution; false when it is gone or cannot be read.
VEK_EXPORT bool ProcessProcessorMs(DWORD pid, std::uint64_t* ms);
// Ends one process (and, with tree, its descendants) of the same user; false when it is not
// this user's or is gone.
VEK_EXPORT bool KillProcess(DWORD pid, bool tree = false);
// The taskkill stand-in: ends every process of this user's session with that executable name,
// except the current process, ignoring case as the system does. Returns how many were signalled.
VEK_EXPORT int KillProcessesByName(const std::string& name);
// Waits up to timeoutMs for a process to end. True when it has ended.
VEK_EXPORT bool WaitForProcessExit(DWORD pid, DWORD timeoutMs);
// The id of the process's first thread (its main thread).
VEK_EXPORT DWORD MainThreadId();
// Waits until the child pid of this process ends and reaps it, its wait status in *status. On a
// job of an executor (platform/win/job_executor.h) it gives up when the job is asked to stop:
// false, the child left to the system as the program ends.
VEK_EXPORT bool ReapChild(int pid, int* status);
// Reaps the child on a job of the program's executor whenever it ends, so that it never lingers
// as a zombie; false when the job could not start.
VEK_EXPORT bool ReapChildLater(int pid);

}  // namespace win
