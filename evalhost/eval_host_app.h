#pragma once
// The engine host program: start-up (crash dumper, arguments, log, engine path, console), the
// host window run until it is closed, and the end (engine library unloaded).
//
// Arguments: engine type (kept, not used), the title of the caller's window ("TestEngine"),
// show-console ("false"; "true" in any case puts console lines on standard output) and
// show-dialog ("false"; "false" in any case hides the window). With at least one argument the
// log goes to "<program folder>\Log\VERar" and the engine is the _1011_7 build when it exists;
// without arguments nothing is logged and the plain build is used.
#include <string>
#include <vector>

#include "evalhost/engine_func.h"
#include "evalhost/host_settings.h"

// The program owns the host's settings (built at its start-up) and its engine binding, and hands
// both to its window.
class CEvalHostApp {
 public:
  // A host in the program's own folder.
  CEvalHostApp();
  // A host with these settings before its command line is read (tests: a folder of their own).
  explicit CEvalHostApp(HostSettings settings);
  CEvalHostApp(const CEvalHostApp&) = delete;
  CEvalHostApp& operator=(const CEvalHostApp&) = delete;

  // Exit codes: the window ran until it was closed; it could not be made; another window (another
  // host) holds its title, so this host ended at once, unreachable otherwise.
  static constexpr int kExitClosed = 0;
  static constexpr int kExitNoWindow = 2;
  static constexpr int kExitTitleHeld = 3;

  // The whole program; args[0] is the program. Returns the exit code.
  int InitInstance(const std::vector<std::string>& args);

  // Its three parts: start-up before the window, the window until it ends, the end.
  void Start(const std::vector<std::string>& args);
  // The window's run as an exit code.
  int RunDialog();
  // Unloads the engine library and writes the log's last line.
  void End();

  const HostSettings& Settings() const { return settings_; }
  EngineFunc& Engine() { return engine_; }

 private:
  HostSettings settings_;
  EngineFunc engine_;
};
