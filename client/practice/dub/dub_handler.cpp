#include "client/practice/dub/dub_handler.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/user_util.h"
#include "client/practice/dub/dub_util.h"

namespace {

bool IsLatest(CDubHandler::Requests& requests, std::uint64_t number) {
  std::lock_guard<std::mutex> lock(requests.lock);
  return requests.latest == number;
}

class CDubListRequest : public ThreadRequest {
 public:
  CDubListRequest(std::weak_ptr<CDubHandler> handler, std::shared_ptr<CDubHandler::Requests> requests,
                  std::uint64_t number, HWND window, int pageIndex, int perCount, CDubHandler::Callback callback)
      : m_handler(std::move(handler)),
        m_requests(std::move(requests)),
        m_number(number),
        m_window(window),
        m_pageIndex(pageIndex),
        m_perCount(perCount),
        m_callback(std::move(callback)) {}

  int Execute() override {
    const CString parent = CUserUtil::GetCurrentUserInfo().ParentID;
    std::shared_ptr<const DubGroup> page;
    const int code = DubUtil::FetchDubList(parent, DubUtil::kExamModule, 0, m_perCount, m_pageIndex, page);
    if (code != 0) VEK_LOG(LOG_ERROR, "dub list request failed, code=%d", code);
    bool latest = false;
    {
      // Checked and stored in one step: a later request's answer is never overwritten by this one.
      std::lock_guard<std::mutex> lock(m_requests->lock);
      latest = m_requests->latest == m_number;
      if (latest && code == 0) DubUtil::StoreDubList(DubUtil::kExamModule, page);
    }
    if (!latest) {
      VEK_LOG(LOG_INFO, "dub list page %d answered after a later request: dropped", m_pageIndex);
    } else {
      std::weak_ptr<CDubHandler> handler = m_handler;
      CDubHandler::Callback callback = std::move(m_callback);
      CMessageWindow::Post(m_window, [handler, requests = m_requests, number = m_number, window = m_window, callback,
                                      page] {
        // A page asked for after this one was posted makes it stale as well.
        if (::IsWindow(window) && !handler.expired() && callback && IsLatest(*requests, number)) callback(page);
      });
    }
    delete this;
    return code;
  }

 private:
  std::weak_ptr<CDubHandler> m_handler;
  std::shared_ptr<CDubHandler::Requests> m_requests;
  std::uint64_t m_number;
  HWND m_window;
  int m_pageIndex;
  int m_perCount;
  CDubHandler::Callback m_callback;
};

}  // namespace

CDubHandler::CDubHandler() : m_requests(std::make_shared<Requests>()) {}

bool CDubHandler::RequestDubList(HWND window, int pageIndex, int perCount, Callback callback) {
  CMessageWindow::Instance();  // the UI thread's task window exists before the job needs it
  std::uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(m_requests->lock);
    number = ++m_requests->latest;
  }
  auto* job = new CDubListRequest(weak_from_this(), m_requests, number, window, pageIndex, perCount,
                                  std::move(callback));
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "dub list request not queued");
    delete job;
    return false;
  }
  return true;
}
