#include "client/practice/study/owned_requests.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/paper/controller_mgr.h"

namespace owned_requests {

bool Post(CThreadWorker& worker, HWND mainWindow, const CString& owner,
          std::function<std::function<void()>()> request) {
  const bool queued = worker.PostTask([request = std::move(request), mainWindow, owner] {
    std::function<void()> deliver = request();
    if (!deliver) return;
    CMessageWindow::Post(mainWindow, [deliver = std::move(deliver), owner] {
      if (CControllerMgr::GetInstance().IsActive(owner)) deliver();
    });
  });
  if (!queued) VEK_LOG(LOG_WARNING, "page request not queued (owner %s)", owner.GetString());
  return queued;
}

}  // namespace owned_requests
