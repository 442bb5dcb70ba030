#include "client/practice/wrongbook/wrongbook_handler.h"
#include "client/score_sync/score_utils_wrongbook.h"

CWrongbookHandler::CWrongbookHandler(const JobServices::Requests& requests) : m_requests(requests) {
  CMessageWindow::Instance();  // results come back through the task window of this (the UI) thread
  m_worker.Start();
}

CWrongbookHandler::~CWrongbookHandler() { m_worker.Stop(); }

void CWrongbookHandler::GetMistakeListAsync(int type, int status, int random, int limit, int offset,
                                            const CString& maxId, const CString& maxUpdateTime, bool keep,
                                            ListCallback callback) {
  const HWND guard = GetWindow();
  m_worker.PostTask([=, this]() {
    auto group = std::make_shared<Wrongbook_Group>();
    CString message;
    // A failed request hands over the page as it is (empty, or what was read before a fault).
    WrongbookUtil::GetMistakeList(m_requests, message, type, status, random, limit, offset, maxId, maxUpdateTime, group);
    WrongbookUtil::FetchPprRes(group, m_requests);
    CMessageWindow::Post(guard, [=]() {
      if (callback) callback(type, status, random, keep, group);
    });
  });
}
