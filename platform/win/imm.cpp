#include "platform/win/imm.h"

#include "platform/base/mutex.h"
#include "platform/win/window_internal.h"

using namespace win::detail;

namespace {

// The process's one input method, the context every window starts with.
HIMC__* DefaultContext() {
  static char token;
  return reinterpret_cast<HIMC__*>(&token);
}

}  // namespace

extern "C" {

HIMC ImmGetContext(HWND hwnd) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (w == nullptr) return nullptr;
  return w->noInputMethod ? nullptr : DefaultContext();
}

HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (w == nullptr) return nullptr;
  HIMC previous = w->noInputMethod ? nullptr : DefaultContext();
  w->noInputMethod = himc == nullptr;
  return previous;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC) { return ::IsWindow(hwnd); }

}  // extern "C"

namespace win {

bool WindowUsesInputMethod(HWND hwnd) { return ImmGetContext(hwnd) != nullptr; }

}  // namespace win
