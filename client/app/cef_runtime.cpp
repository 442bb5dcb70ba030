#include "client/app/cef_runtime.h"

#include <cstdlib>
#include <string>

#include "client/app/client_app.h"
#include "client/ui/cef_client_handler.h"
#include "client/ui/main_message_loop.h"

CefRuntime::CefRuntime() = default;
CefRuntime::~CefRuntime() = default;

bool CefRuntime::RunCefProcess(const CefMainArgs& args, bool multiThreadedLoop) {
  multiThreadedLoop_ = multiThreadedLoop;
  CefRefPtr<CefApp> app = ClientApp::ForProcessType(GetCefProcessType(args));
  int code = CefExecuteProcess(args, app, nullptr);
  if (code >= 0) {
    app = nullptr;
    std::exit(code);
  }
  loop_ = std::make_unique<CMainMessageLoopWin>();
  CefSettings settings;
  settings.multi_threaded_message_loop = multiThreadedLoop;
  settings.locale = CefString("zh-CN");
  settings.log_severity = LOGSEVERITY_DISABLE;
  // The layer runs the page side in this process: it gets the renderer's object too.
  cef::SetPageSideApp(new ClientAppRender);
  return CefInitialize(args, settings, app, nullptr);
}

int CefRuntime::RunMainMessageLoop() {
  // The layer has no message loop of its own: both modes run the UI thread's loop.
  if (!loop_) loop_ = std::make_unique<CMainMessageLoopWin>();
  return loop_->Run();
}

void CefRuntime::Shutdown() { CefShutdown(); }
