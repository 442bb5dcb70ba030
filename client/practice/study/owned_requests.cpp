/*
 * Queues a request on a worker and posts the function it returns to the main window, where an
 * ownership check decides whether that function runs.
 */
#include "client/practice/study/owned_requests.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/paper/controller_mgr.h"

namespace owned_requests {

bool Post(CThreadWorker& worker, HWND mainWindow, CControllerMgr& controllers, const CString& owner,
          std::function<std::function<void()>()> request) {
  CControllerMgr* registry = &controllers;
  const bool queued = worker.PostTask([request = std::move(request), mainWindow, owner, registry] {
    std::function<void()> deliver = request();
    if (!deliver) return;
    CMessageWindow::Post(mainWindow, [deliver = std::move(deliver), owner, registry] {
      // Checked at delivery, not on the worker, because the page can be left while the posted
      // function waits.
      if (registry->IsActive(owner)) deliver();
    });
  });
  if (!queued) VEK_LOG(LOG_WARNING, "page request not queued (owner %s)", owner.GetString());
  return queued;
}

}  // namespace owned_requests
