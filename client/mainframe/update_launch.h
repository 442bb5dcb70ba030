#pragma once
// The client's side of the updater: the update state VekUpdate publishes in a named shared
// memory block (a JSON text), the updater's launch with its command line, the wait at start-up,
// and the helpers that bring the updater's window forward or wait for its process.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

// One read of the update state: the block is opened, read to its first NUL within 65536 bytes,
// parsed and released. Every field is 0 when the block is missing or its text is not a JSON
// object.
class SharedUpdateState {
 public:
  static constexpr const char* kBlockName = "Global\\##vek_update_info##";
  static constexpr DWORD kBlockSize = 65536;

  SharedUpdateState();
  // The state of a text (the parse alone; tests and the fuzz target).
  static SharedUpdateState FromText(const std::string& text);

  bool Exists() const { return !text_.empty(); }
  long long curUpdateId = 0;
  long long newUpdateId = 0;
  long long updateWnd = 0;  // only whether the updater has a window: handles are per process
  long long updatePid = 0;
  long long forceUpdate = 0;
  long long skipNormalUpdate = 0;

 private:
  explicit SharedUpdateState(bool read);
  void Parse();
  std::string text_;
};

namespace updater {

// " --AppName=... --AppDirectory=... --DetectionTimeout=..." (and " --RequestURL=..." when the
// run's test switch is on, or the installation names a service of its own) as the argument vector
// it starts the updater with; the installation's test service is read from the config.ini of the
// data folder handed.
std::vector<std::string> CommandLine(int detectionTimeoutMs, bool testVersion, const CString& dataFolder);
// The program folder's "Temp\VekUpdate.exe" (the copy that runs).
CString UpdaterCopyPath();
// Copies the program folder's "VekUpdate.exe" to "Temp" and starts it; its process id, 0 when
// it did not start. The test switch and the data folder are the run's (CommandLine).
DWORD StartUpdater(int detectionTimeoutMs, bool testVersion, const CString& dataFolder);
// Start-up: without a running updater, starts one and waits up to the time-out; then, unless
// a normal update was skipped, the updater's window is brought forward (ShowUpdaterWindow, with
// the prompt given) and the start-up waits while it shows. 1 when it waited for the window.
int RunUpdaterAtStartup(int detectionTimeoutMs, bool testVersion, const CString& dataFolder,
                        const std::function<void(HWND owner)>& prompt);
// The updater's own top-level window: one of the user's windows whose process is update_pid;
// null when the state names no window or no such window exists.
HWND FindUpdaterWindow(const SharedUpdateState& state);
// The updater's window forward over the owner; without one, the update prompt its caller hands
// (the program's CWndUpdateFrame, OpenUpdatePrompt; tests a recorder), nothing when none.
void ShowUpdaterWindow(HWND owner, const std::function<void(HWND owner)>& prompt);
// Waits up to the time-out for the updater's process; 1 when the state existed, else 0.
int WaitForUpdater(DWORD timeoutMs);
long long GetNewUpdateId();

// Waits of the start-up loop (100 ms): replaceable by tests.
extern std::function<void(DWORD ms)> sleep;

}  // namespace updater
