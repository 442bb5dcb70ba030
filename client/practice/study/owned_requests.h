#pragma once
// The requests of a page controller's handler: each runs on the handler's worker; what it hands
// back runs on the UI thread (the main window's task window) only while the controller that
// named itself as the owner is still active in the run's registry (CControllerMgr, which outlives
// the requests), so answers to a page already left are dropped.
#include <functional>

#include "client/core/thread_worker.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CControllerMgr;

namespace owned_requests {

// The request returns what is to run on the UI thread, or an empty function for nothing. False
// when the worker refused the request (it is then logged).
bool Post(CThreadWorker& worker, HWND mainWindow, CControllerMgr& controllers, const CString& owner,
          std::function<std::function<void()>()> request);

}  // namespace owned_requests
