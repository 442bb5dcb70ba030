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

class CEvalHostApp {
 public:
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
  void End();
};
