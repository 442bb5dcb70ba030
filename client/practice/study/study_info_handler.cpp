/*
 * Queues each request on a worker thread and posts its result back through the handler's hidden
 * window; the task works on copies and needs nothing of the handler itself.
 */
#include "client/practice/study/study_info_handler.h"

#include <atomic>
#include <chrono>
#include <thread>

CStudyInfoHandler::CStudyInfoHandler(JobServices::Requests requests) : m_requests(std::move(requests)) {
  m_worker.Start();
}

CStudyInfoHandler::~CStudyInfoHandler() { m_worker.Stop(); }

void CStudyInfoHandler::RequestList(int limit, int offset, Callback callback) {
  const HWND guard = GetWindow();
  m_worker.PostTask([guard, limit, offset, requests = m_requests, callback = std::move(callback)] {
    auto group = std::make_shared<StudyInfoGroup>();
    RequestStudyInfoList(requests, group, limit, offset);
    CMessageWindow::Post(guard, [group, callback] {
      if (callback) callback(group);
    });
  });
}

bool CStudyInfoHandler::WaitIdleForTest(int timeoutMs) {
  // Shared with the task, which may still run after a timed-out wait. A true result says nothing
  // of callbacks already posted to the UI thread.
  auto done = std::make_shared<std::atomic<bool>>(false);
  if (!m_worker.PostTask([done] { done->store(true); })) return false;
  for (int waited = 0; waited < timeoutMs && !done->load(); waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done->load();
}
