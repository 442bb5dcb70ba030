#include "client/core/common_frame_thread.h"

#include <cstring>

#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

std::atomic<bool> CCommonFrameThread::workItemOpened{false};

namespace {
constexpr DWORD kWaitLimitMs = 60000;
}  // namespace

std::unique_ptr<char[]> CCommonFrameThread::PaperRowKey(const CString& publishNo) {
  const size_t length = static_cast<size_t>(publishNo.GetLength());
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), publishNo.GetString(), length);
  copy[length] = '\0';
  return copy;
}

int CCommonFrameThread::Execute() {
  DWORD start = GetTickCount();
  for (;;) {
    if (!IsWindow(window)) {
      VEK_LOG(LOG_WARNING, "CCommonFrameThread: the window is gone, nothing to refresh");
      delete this;
      return 0;
    }
    if (IsWindowVisible(window)) {
      VEK_LOG(LOG_INFO, "Check IsWindowVisible for Main Frame;");
      break;
    }
    if (GetTickCount() - start >= kWaitLimitMs) {
      VEK_LOG(LOG_WARNING, "CCommonFrameThread: the window stayed hidden for 60 s, nothing to refresh");
      delete this;
      return 0;
    }
    Sleep(50);
  }
  Sleep(200);
  if (!paperId.IsEmpty()) {
    // A paper's row is found by its publish number: a zero-terminated copy with lParam 0 (lParam
    // 127 names a word unit, whose key is its unit id).
    msgpayload::Post<WM_PAPER_ROW_REFRESH>(window, PaperRowKey(paperId));
  } else {
    PostMessage(window, WM_PAPER_ROW_REFRESH, static_cast<WPARAM>(param), 0);
  }
  workItemOpened.store(false);
  mistakesToCorrect_.store(countMistakes_ ? countMistakes_() : 0);
  if (mainWindow) PostMessage(mainWindow, WM_WRONGBOOK_BADGES, 0, 0);
  delete this;
  return 0;
}
