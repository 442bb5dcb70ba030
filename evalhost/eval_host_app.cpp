#include "evalhost/eval_host_app.h"

#include <strings.h>

#include "evalhost/eval_host_dlg.h"
#include "evalhost/mini_dumper.h"
#include "evalhost/singleton_static.h"
#include "dailylog/write_log.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

int CEvalHostApp::InitInstance(const std::vector<std::string>& args) {
  Start(args);
  const int code = RunDialog();
  End();
  return code;
}

void CEvalHostApp::Start(const std::vector<std::string>& args) {
  SingletonStatic* s = SingletonStatic::getInstance();
  if (!MiniDumper::Installed()) MiniDumper::Install(s->ProgramFolder, true);
  if (args.size() > 1) {
    if (args.size() > 2) s->CallerName = args[2];
    if (args.size() > 3) s->ShowConsole = args[3];
    if (args.size() > 4) s->ShowDlgWindow = args[4];
    daily_log::SetLogFolder(s->ProgramFolder + "\\Log\\VERar");
    EH_LOG_TERSE("---------------Quenda.0 BN_Engine Start Logging---------------");
    const std::string build1011_7 = s->EnginePath(true);
    s->m_gPEXA_DLL = win::PathExists(win::DllNameToFile(build1011_7)) ? build1011_7 : s->EnginePath(false);
    EH_LOG_TERSE("engine path = %s", s->m_gPEXA_DLL.c_str());
  }
  EH_LOG_TERSE(
      "m_gEnginPEXA = False, EngineType: RidiruVI, m_gPEXA_DLL: %s, CallerName: %s, ShowConsole:%s, ShowDlgWindow: %s ",
      s->m_gPEXA_DLL.c_str(), s->CallerName.c_str(), s->ShowConsole.c_str(), s->ShowDlgWindow.c_str());
  if (strcasecmp(s->ShowConsole.c_str(), "true") == 0) daily_log::SetConsoleShown(true);
}

int CEvalHostApp::RunDialog() {
  CEvalHostDlg dlg;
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
  SingletonStatic::deleteInstance();
  EH_LOG_TERSE("---------------Quenda.0 Engine End Logging---------------\n\n\n");
}
