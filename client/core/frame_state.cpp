/*
 * Defines the shared atomics, which all start null or false. SetCurrentWindow ignores null and
 * handles IsWindow rejects, so the window remembered before stays in place.
 */
#include "client/core/frame_state.h"

#include "platform/win/window.h"

std::atomic<HWND> FrameState::loadingScoreWnd{nullptr};
std::atomic<bool> FrameState::homeworkLaunched{false};
std::atomic<bool> FrameState::skipHomeworkTiming{false};
std::atomic<bool> FrameState::homeworkResultView{false};
std::atomic<bool> FrameState::practiseAgain{false};
std::atomic<HWND> FrameState::currentWindow{nullptr};

void FrameState::SetCurrentWindow(HWND window) {
  if (window != nullptr && ::IsWindow(window)) currentWindow.store(window);
}
