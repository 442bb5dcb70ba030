/*
 * Runs the host from start to end: Start completes the settings and the log, RunDialog runs the
 * window on them, and End releases what is left. The window loads the engine from the path that
 * Start chose, so Start has to come first.
 */
#include "evalhost/eval_host_app.h"

#include <utility>

#include "evalhost/eval_host_dlg.h"
#include "evalhost/mini_dumper.h"
#include "dailylog/write_log.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

CEvalHostApp::CEvalHostApp() : settings_(win::ProgramFolder()) {}

CEvalHostApp::CEvalHostApp(HostSettings settings) : settings_(std::move(settings)) {}

int CEvalHostApp::InitInstance(const std::vector<std::string>& args) {
  Start(args);
  const int code = RunDialog();
  // End runs for every exit code, also when no window was made; with no engine loaded its Unload
  // does nothing.
  End();
  return code;
}

void CEvalHostApp::Start(const std::vector<std::string>& args) {
  HostSettings& s = settings_;
  if (!MiniDumper::Installed()) MiniDumper::Install(s.ProgramFolder, true);
  if (args.size() > 1) {
    s.TakeArguments(args);
    // Set before the first log line below, so that line already goes to this folder.
    daily_log::SetLogFolder(s.ProgramFolder + "\\Log\\VERar");
    EH_LOG_TERSE("---------------Quenda.0 BN_Engine Start Logging---------------");
    const std::string build1011_7 = s.EnginePath(true);
    s.EngineLibrary = win::PathExists(win::DllNameToFile(build1011_7)) ? build1011_7 : s.EnginePath(false);
    EH_LOG_TERSE("engine path = %s", s.EngineLibrary.c_str());
  }
  // Before the engine loads: its long answers' freed buffers go back to the system (a sanitised
  // build's allocator refuses the bound and keeps its own rule).
  ApplyHeapSettings(s);
  // The log names the flags as the client passes them ("false" both).
  EH_LOG_TERSE(
      "m_gEnginPEXA = False, EngineType: RidiruVI, m_gPEXA_DLL: %s, CallerName: %s, ShowConsole:%s, ShowDlgWindow: %s ",
      s.EngineLibrary.c_str(), s.CallerName.c_str(), s.ShowConsole ? "true" : "false",
      s.ShowDialog ? "true" : "false");
  if (s.ShowConsole) daily_log::SetConsoleShown(true);
}

int CEvalHostApp::RunDialog() {
  // The window object is gone when this method returns, so its destructor has run before End
  // unloads the engine.
  CEvalHostDlg dlg(settings_, engine_);
  switch (dlg.DoModal()) {
    case CEvalHostDlg::kRan:
      return kExitClosed;
    case CEvalHostDlg::kTitleHeld:
      return kExitTitleHeld;
    default:
      EH_LOG_ERROR("EvalHost window cannot be made: this host ends ");
      return kExitNoWindow;
  }
}

void CEvalHostApp::End() {
  daily_log::SetConsoleShown(false);
  // Unload writes a log line of its own, so it comes before the closing line.
  engine_.Unload();
  EH_LOG_TERSE("---------------Quenda.0 Engine End Logging---------------\n\n\n");
}
