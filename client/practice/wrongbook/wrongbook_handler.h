#pragma once
// CWrongbookHandler: the wrongbook tab's list requests. Each request runs on the handler's own
// worker thread, one after another in the order asked; the page (empty when the request failed)
// goes back to the UI thread as a call of the caller's function, guarded by the handler's hidden
// window, so results still on their way when the handler is destroyed are dropped. The
// destructor lets the request in hand finish; queued ones are dropped uncalled.
#include <functional>
#include <memory>

#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/core/job_services.h"
#include "client/server/wrongbook_util.h"
#include "platform/mfc/cstring.h"

class CWrongbookHandler : public CTaskVirtualWin {
 public:
  using ListCallback =
      std::function<void(int type, int status, int random, bool keep, std::shared_ptr<Wrongbook_Group> group)>;

  // requests: the run's request services (the scoring references' request), copied.
  explicit CWrongbookHandler(const JobServices::Requests& requests);
  ~CWrongbookHandler() override;

  // Queues one "m/mistake/list" page (then the scoring references of its entities); returns at
  // once. The callback (when given) runs on the UI thread.
  void GetMistakeListAsync(int type, int status, int random, int limit, int offset, const CString& maxId,
                           const CString& maxUpdateTime, bool keep, ListCallback callback);

 private:
  const JobServices::Requests m_requests;
  CThreadWorker m_worker{1024};
};
