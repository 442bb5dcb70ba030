#pragma once
// CStudyInfoHandler: runs the study information request ("m/info/list") on a worker of its own
// and hands each page to the UI thread. The callback always gets a group, empty after a failure;
// it runs only while the handler lives (its hidden window guards the task). Held by shared
// pointer by the list page, the list window and the skill-advance page.
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/mainframe/study_info.h"

class CStudyInfoHandler : public CTaskVirtualWin {
 public:
  using Callback = std::function<void(std::shared_ptr<StudyInfoGroup>)>;

  // The request goes through the run's request services (a copy).
  explicit CStudyInfoHandler(JobServices::Requests requests);
  ~CStudyInfoHandler() override;

  // One page of articles (limit, offset as the service reads them); the callback on the UI thread.
  void RequestList(int limit, int offset, Callback callback);
  // Test hook: the worker has run everything queued so far (bounded wait).
  bool WaitIdleForTest(int timeoutMs);

 private:
  const JobServices::Requests m_requests;
  CThreadWorker m_worker{1024};
};
