#pragma once
// The browser layer's part of the program's life: created first and destroyed last by the
// entry point. It lets a sub-process run and end, starts the layer in the browser process, runs
// the UI thread's message loop and shuts the layer down.
#include <memory>

#include "platform/cef/cef_app.h"

class CMainMessageLoopWin;

class CefRuntime {
 public:
  CefRuntime();
  ~CefRuntime();
  CefRuntime(const CefRuntime&) = delete;
  CefRuntime& operator=(const CefRuntime&) = delete;

  // Gives the layer the application object of the process type. A sub-process ends inside this
  // call with its exit code. In the browser process: starts the layer (locale "zh-CN", logging
  // off, the given message-loop mode) and answers whether it started.
  bool RunCefProcess(const CefMainArgs& args, bool multiThreadedLoop);
  // Runs the UI thread's loop until WM_QUIT; answers its code.
  int RunMainMessageLoop();
  void Shutdown();

 private:
  bool multiThreadedLoop_ = false;
  std::unique_ptr<CMainMessageLoopWin> loop_;
};
