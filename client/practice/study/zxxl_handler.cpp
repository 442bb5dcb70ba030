/*
 * Fetches one column's set list on a worker thread, then posts the caller's callback to the owner
 * window.
 */
#include "client/practice/study/zxxl_handler.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/db/resource_util.h"
#include "client/server/set_list.h"
#include "platform/win/job_executor.h"

void CZxxlHandler::RefreshSetListAsync(const CString& columnId, Callback callback) {
  CMessageWindow::Instance();  // the UI thread's task window exists before the job posts
  const HWND owner = m_owner;
  const CStudyContext* study = &m_study;
  // The job holds copies of the owner, requests and callback and never uses the handler itself,
  // which may be gone by then.
  const bool started = win::JobExecutor::Program().Run([columnId, owner, study, requests = m_requests, callback = std::move(callback)] {
    // Read when the job runs, so a resource switched after the call is the one asked for.
    const CString resId = study->GetCurrentValue();
    const int code = CResourceUtil::GetSetListFromServer(requests, resId, columnId, 0, 0, 1);
    if (code != 0) VEK_LOG(LOG_WARNING, "set list of column %s not refreshed, code=%d", columnId.GetString(), code);
    CMessageWindow::Post(owner, [callback] {
      if (callback) callback();
    });
  });
  if (!started) VEK_LOG(LOG_ERROR, "set list refresh could not start: no worker (the program ends)");
}
