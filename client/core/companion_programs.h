#pragma once
// The companion programs (engine host, telemetry relay, updater): starting them, finding and ending
// them by window title or process name.
#include <functional>
#include <string>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct ProgramConfig;

namespace CompanionPrograms {

// Starts "<program folder>\EvalHost.exe" with "<engine type> <reply title> false false".
void StartEvalHost(const CString& engineType, const CString& replyTitle);

// Closes every "RidiruVI" window, starts a new engine host and logs "Engine reset".
void ResetEngine();

// True when a process named exactly "EvalHost.exe" runs.
bool IsEngineAlive_byProcessName();

// Sends WM_CLOSE (at most 1000 ms a send) to the window of that title until none is left,
// 100 ms between rounds; gives up after 30 rounds with an ERROR line.
void CloseWindowsByTitle(const CString& title);

// The relay's start string: nine key=value pairs joined with ";"; appid is the telemetry
// application id of the run's configuration given, appname the bare product name of the
// installation settings, userid the signed-in account's name, appver the configuration's version.
// The relay knows no escape: a value (id, account, product name, version) that holds ";", "=", a
// quote, a blank or a control character is left empty.
CString GetTLMStartString(const CString& account, const ProgramConfig& config);

// Starts the relay with the start string of the signed-in account's name and the application id
// and version of the run's configuration given (its path through the configuration's test port, as every shell start).
void StartTLMLog(const CString& account, const ProgramConfig& config);

void CloseTLMLog();

// Engine host windows, then "TLM.exe", then "VekUpdate.exe".
void StopHelperProcesses();

// True from StopHelperProcesses (the client's exit) until an engine host is started again: an
// engine host that ends meanwhile was ended on purpose.
bool StoppingHelperProcesses();

// Ends this user's processes whose executable name equals the name exactly (never this one).
void KillProcessByName(const CString& exeName);

// Test hook: only processes the filter accepts are seen by the name-based operations above
// (empty: every process).
void SetProcessFilterForTest(std::function<bool(DWORD pid, const std::string& exePath)> filter);

}  // namespace CompanionPrograms
