#pragma once
// CDubHandler: the dubbing handler of a list page. For now it only fetches the page's dub list;
// the list frame holds it through a shared pointer for as long as it lives.
#include <functional>
#include <memory>

#include "platform/win/types.h"

class CDubHandler : public std::enable_shared_from_this<CDubHandler> {
 public:
  using Callback = std::function<void()>;

  // Queues a pool job that fetches the exam module's dub list (DubUtil::FetchDubList, module 4)
  // for the active resource item's parent, with limit = perCount and offset = pageIndex (each
  // sent only when not 0), and afterwards hands the callback to the UI thread, where it runs only
  // while the window exists and this handler is still held. False when the pool refused the job.
  bool RequestDubList(HWND window, int pageIndex, int perCount, Callback callback);
};
