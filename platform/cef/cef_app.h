#pragma once
// Application objects and process start-up of the browser layer.
//
// The engines of this layer run the page side inside the application's own process, on the
// engine's thread. The start-up code therefore hands the layer both application objects: the
// browser-side one to CefInitialize and, through cef::SetPageSideApp, the one it would give a
// page (render) process.
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_v8.h"

class VEK_EXPORT CefBrowserProcessHandler : public virtual CefBase {
 public:
  // The layer is running: browsers may be created from now on.
  virtual void OnContextInitialized() {}
};

class VEK_EXPORT CefRenderProcessHandler : public virtual CefBase {
 public:
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) {}
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) {}
  // A message from the browser side. Return true when handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                        CefRefPtr<CefProcessMessage> message) {
    return false;
  }
};

class VEK_EXPORT CefApp : public virtual CefBase {
 public:
  // Lets the application change the command line before the layer reads it. processType is
  // empty for the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) {}
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

struct CefMainArgs {
  int argc = 0;
  const char* const* argv = nullptr;
  CefMainArgs() = default;
  CefMainArgs(int c, const char* const* v) : argc(c), argv(v) {}
};

// A unit of work run on some thread.
class VEK_EXPORT CefTask : public virtual CefBase {
 public:
  virtual void Execute() = 0;
};

// For a sub-process (a "type" switch on its command line) runs that process's work and returns
// its exit code; for the browser process returns -1 at once. The engines of this layer start no
// sub-processes, so a sub-process started by hand has nothing to do and returns 0.
VEK_EXPORT int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* sandboxInfo);

// Starts the layer in the browser process: lets the application adjust the global command line,
// starts the installed engine (the headless engine when none was installed) and reports the
// context initialised. False when the layer is already running or the engine did not start.
VEK_EXPORT bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                              void* sandboxInfo);
// Closes every browser, stops the engine and forgets the application objects.
VEK_EXPORT void CefShutdown();

namespace cef {
// The application object of the page side (see the file comment). Not needed by applications
// that bind nothing in their pages.
VEK_EXPORT void SetPageSideApp(CefRefPtr<CefApp> application);
VEK_EXPORT CefRefPtr<CefApp> PageSideApp();
VEK_EXPORT CefRefPtr<CefApp> BrowserSideApp();
}  // namespace cef
