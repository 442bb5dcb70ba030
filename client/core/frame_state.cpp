#include "client/core/frame_state.h"

#include "platform/base/mutex.h"
#include "platform/win/window.h"

namespace {
vek::Mutex g_pageRectLock;
RECT g_pageRect GUARDED_BY(g_pageRectLock){};
}  // namespace

std::atomic<HWND> FrameState::loadingScoreWnd{nullptr};
std::atomic<bool> FrameState::homeworkLaunched{false};
std::atomic<bool> FrameState::skipHomeworkTiming{false};
std::atomic<bool> FrameState::homeworkResultView{false};
std::atomic<bool> FrameState::practiseAgain{false};
std::atomic<HWND> FrameState::currentWindow{nullptr};

void FrameState::SetCurrentWindow(HWND window) {
  if (window != nullptr && ::IsWindow(window)) currentWindow.store(window);
}

void FrameState::SetPageRect(const RECT& rect) {
  vek::MutexLock lock(g_pageRectLock);
  g_pageRect = rect;
}

RECT FrameState::PageRect() {
  vek::MutexLock lock(g_pageRectLock);
  return g_pageRect;
}
