#include "client/practice/dub/dub_handler.h"

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/user_util.h"
#include "client/practice/dub/dub_util.h"

namespace {

class CDubListRequest : public ThreadRequest {
 public:
  CDubListRequest(std::weak_ptr<CDubHandler> handler, HWND window, int pageIndex, int perCount,
                  CDubHandler::Callback callback)
      : m_handler(std::move(handler)),
        m_window(window),
        m_pageIndex(pageIndex),
        m_perCount(perCount),
        m_callback(std::move(callback)) {}

  int Execute() override {
    const CString parent = CUserUtil::GetCurrentUserInfo().ParentID;
    const int code = DubUtil::FetchDubList(parent, DubUtil::kExamModule, 0, m_perCount, m_pageIndex);
    if (code != 0) VEK_LOG(LOG_ERROR, "dub list request failed, code=%d", code);
    std::weak_ptr<CDubHandler> handler = m_handler;
    CDubHandler::Callback callback = std::move(m_callback);
    CMessageWindow::Post(m_window, [handler, window = m_window, callback] {
      if (::IsWindow(window) && !handler.expired() && callback) callback();
    });
    delete this;
    return code;
  }

 private:
  std::weak_ptr<CDubHandler> m_handler;
  HWND m_window;
  int m_pageIndex;
  int m_perCount;
  CDubHandler::Callback m_callback;
};

}  // namespace

bool CDubHandler::RequestDubList(HWND window, int pageIndex, int perCount, Callback callback) {
  CMessageWindow::Instance();  // the UI thread's task window exists before the job needs it
  auto* job = new CDubListRequest(weak_from_this(), window, pageIndex, perCount, std::move(callback));
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "dub list request not queued");
    delete job;
    return false;
  }
  return true;
}
