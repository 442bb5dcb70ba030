#pragma once
// CDubHandler: the dubbing handler of a list page. For now it only fetches the page's dub list;
// the list frame holds it through a shared pointer for as long as it lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "client/core/dub_data.h"
#include "platform/win/types.h"

class CDubHandler : public std::enable_shared_from_this<CDubHandler> {
 public:
  // The page read; empty when the request failed or the reply was unreadable.
  using Callback = std::function<void(std::shared_ptr<const DubGroup> page)>;

  CDubHandler();

  // Queues a pool job that fetches the exam module's dub list (DubUtil::FetchDubList, module 4)
  // for the active resource item's parent, with limit = perCount and offset = pageIndex (each
  // sent only when not 0), and afterwards hands the page to the callback on the UI thread, where
  // it runs only while the window exists and this handler is still held. False when the pool
  // refused the job.
  //
  // Only the latest request asked of this handler counts: its answer alone is stored in DubData
  // (DubUtil::StoreDubList) and handed to the callback. An answer to an earlier request is
  // dropped, whenever it arrives, so pages picked quickly end on the last one picked. The latest
  // request still stores its answer after the handler is gone.
  bool RequestDubList(HWND window, int pageIndex, int perCount, Callback callback);

  // The numbering of the requests, shared with their jobs, which may outlive the handler.
  struct Requests {
    std::mutex lock;
    std::uint64_t latest = 0;
  };

 private:
  std::shared_ptr<Requests> m_requests;
};
