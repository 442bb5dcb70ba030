// Message boxes: the presenter a test installs, the display's dialog (modal to its owner while the
// thread's messages keep flowing), or, without a display, a line on stderr.
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/win/display.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

vek::Mutex gPresenterMu;
MessageBoxPresenter& Presenter() REQUIRES(gPresenterMu) {
  static MessageBoxPresenter* p = new MessageBoxPresenter;
  return *p;
}

// Headless: the text is logged and the box answers as if its first button were pressed.
int Logged(const std::string& text, const std::string& caption, UINT type) {
  std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

// What a box ended without a button answers.
int Unanswered(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

// The top-level window of hwnd when the display shows it (the box's owner), else none.
HWND OwnerOf(HWND hwnd) {
  HWND top = hwnd;
  for (int depth = 0; top != nullptr && (::GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) && depth < 64; ++depth) {
    top = ::GetParent(top);
  }
  return top != nullptr && win::IsWindowOnDisplay(top) ? top : nullptr;
}

// On the UI thread: the box is shown and the thread's messages are dispatched until it is
// answered; a WM_QUIT meanwhile ends the box (unanswered) and is posted again for the caller's loop.
int OnDisplayThread(win::Display& d, HWND hwnd, const std::string& text, const std::string& caption, UINT type) {
  struct State {
    bool done = false;
    int answer = 0;
  };
  auto state = std::make_shared<State>();
  const DWORD thread = ::GetCurrentThreadId();
  const HWND owner = OwnerOf(hwnd);
  const int box = d.OpenMessageBox(owner, text, caption, type, [state, thread](int answer) {
    state->answer = answer;
    state->done = true;
    ::PostThreadMessage(thread, WM_NULL, 0, 0);  // ends the loop's wait
  });
  if (box == 0) return Logged(text, caption, type);
  const bool disabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  bool quit = false;
  WPARAM quitCode = 0;
  while (!state->done) {
    MSG msg{};
    const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got < 0) break;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  if (!state->done) {
    d.CloseMessageBox(box);
    state->answer = Unanswered(type);
  }
  if (disabled && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  return state->answer;
}

// On another thread: the UI thread shows the box while the caller waits for the answer (as long
// as the display runs; a display that ends leaves the box answered as headless).
int FromOtherThread(win::Display& d, HWND hwnd, const std::string& text, const std::string& caption, UINT type) {
  struct State {
    vek::Mutex lock;
    vek::CondVar changed;
    bool done GUARDED_BY(lock) = false;
    int answer GUARDED_BY(lock) = 0;  // -1: the display showed no box
    void Finish(int a) {
      vek::MutexLock g(lock);
      if (done) return;
      answer = a;
      done = true;
      changed.notify_all();
    }
  };
  auto state = std::make_shared<State>();
  win::Display* display = &d;
  const bool invoked = d.Invoke([display, state, hwnd, text, caption, type] {
    const int box =
        display->OpenMessageBox(OwnerOf(hwnd), text, caption, type, [state](int answer) { state->Finish(answer); });
    if (box == 0) state->Finish(-1);
  });
  if (!invoked) return Logged(text, caption, type);
  vek::MutexLock g(state->lock);
  while (!state->done) {
    state->changed.wait_for(g, std::chrono::milliseconds(250));
    if (!state->done && win::CurrentDisplay() != display) break;
  }
  if (!state->done || state->answer < 0) return Logged(text, caption, type);
  return state->answer;
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  vek::MutexLock lk(gPresenterMu);
  Presenter() = std::move(presenter);
}

int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type) {
  MessageBoxPresenter p;
  {
    vek::MutexLock lk(gPresenterMu);
    p = Presenter();
  }
  const std::string t = text ? text : "";
  const std::string c = caption ? caption : "";
  if (p) return p(hwnd, t, c, type);
  win::Display* d = win::CurrentDisplay();
  if (d == nullptr) return Logged(t, c, type);
  if (win::IsDisplayThread()) return OnDisplayThread(*d, hwnd, t, c, type);
  return FromOtherThread(*d, hwnd, t, c, type);
}
