/*
 * Answers questions about open windows by asking the window system afresh on each call, so no
 * handle is kept that could go stale.
 */
#include "client/core/window_lookup.h"

#include "client/core/product_texts.h"
#include "platform/win/window.h"

HWND WindowLookup::FindPracticeWindow() {
  for (const char* suffix : {"-同步练习", "-专项训练", "-练习模式", "-模考模式"}) {
    // Titles must match in full, product name included; the order decides which window wins when
    // several are open.
    if (HWND window = ::FindWindow(nullptr, ProductTexts::PageTitle(suffix))) return window;
  }
  return nullptr;
}

bool WindowLookup::IsStudyPlanOpen() {
  HWND window = ::FindWindow("StudyPlanFrame", nullptr);
  return window != nullptr && ::IsWindow(window);
}

bool WindowLookup::IsZxxlDetailOpen() { return ::FindWindow("ZxxlDetailFrame", nullptr) != nullptr; }

bool WindowLookup::IsWindowClassPresent(const char* windowClass) {
  // FindWindow takes a null class as a match for any window, hence the check first.
  return windowClass != nullptr && ::FindWindow(windowClass, nullptr) != nullptr;
}

HWND WindowLookup::GetWindowUnderCursor() {
  POINT pt{};
  ::GetCursorPos(&pt);
  return ::WindowFromPoint(pt);
}

// The cursor of the calling thread, as the windows' own waits set it.
void WindowLookup::SetWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
void WindowLookup::SetArrowCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
