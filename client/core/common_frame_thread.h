#pragma once
// Waits until a window (the main window) is visible again after an item window closed, then
// tells it to refresh (1140), refreshes the notebook count and tells the main window (1268).
// The wait ends without posting when the window is gone or after 60 s.
#include <atomic>
#include <cstdint>

#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CCommonFrameThread : public ThreadRequest {
 public:
  CCommonFrameThread() = default;
  int Execute() override;

  HWND window = nullptr;
  std::uint32_t param = 0;
  // When set, 1140 carries a heap copy of this publish number (lParam 127, freed by the main
  // window; by the job when the post fails) instead of param.
  CString paperId;

  // The notebook count the main window shows, and the homework page's work-item-opened flag.
  static std::atomic<int> notebookCount;
  static std::atomic<bool> workItemOpened;
};
