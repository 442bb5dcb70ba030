// The modal loading window that covers work done on another thread: the worker ends with
// CloseLoading(code) and the opener's ShowLoading returns that code.
#include "client/app/frame_factory.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/window_lookup.h"
#include "client/server/srv_interface.h"
#include "platform/dui/dui.h"
#include "platform/win/clock.h"

namespace {

// Shows a modal loading window and lets other code end it with a result code. Both ways of showing
// one end in RunLoading, which keeps the handle in s_loadingWnd and then blocks in the modal loop.
// The closers take the handle from there and post WM_CLOSE with the code. CloseLoading sleeps 50
// ms before each of up to 41 looks, so it gives up after about 2 seconds.
constexpr int kCloseRounds = 41;
constexpr DWORD kCloseRoundMs = 50;

// Runs a made loading window modally and answers its result.
int RunLoading(const MadeFrame& made, bool show, std::atomic<HWND>& remembered,
               const std::function<void(HWND)>& created = nullptr) {
  HWND window = made.window->GetHWND();
  // Stored before ShowModal, which blocks until the window closes: a closer on another thread
  // could not find the window otherwise.
  remembered.store(window);
  made.window->CenterWindow();
  if (created) created(window);
  return static_cast<int>(made.window->ShowModal(show));
}

}  // namespace

int CFrameFactory::ShowLoading(HWND owner, int showDelayMs, int timeoutMs) {
  return RunLoadingFor(owner, showDelayMs, timeoutMs, nullptr);
}

int CFrameFactory::ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) {
  return RunLoadingFor(owner, 0, 0, created);
}

int CFrameFactory::RunLoadingFor(HWND owner, int showDelayMs, int timeoutMs, const std::function<void(HWND)>& created) {
  // A shutdown and a window that could not be made both answer -1, without running the created
  // callback.
  if (CSrvInterface::shuttingDown.load()) return -1;
  FrameRequest r;
  r.frameClass = "CLoadingFrameWnd";
  // auto-close time, show delay, text width, text height, text
  r.args = FrameArgs::Of(timeoutMs, showDelayMs, 0, 0, std::string());
  r.owner = owner;
  r.title = "LoadingFrameWnd";
  r.style = frame_styles::kOverlapped;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return -1;
  HWND earlier = s_loadingWnd.exchange(nullptr);
  if (earlier != nullptr && ::IsWindow(earlier)) ::ShowWindow(earlier, SW_MINIMIZE);
  // With a delay the window starts hidden; the delay itself went to the frame in its arguments.
  return RunLoading(made, showDelayMs == 0, s_loadingWnd, created);
}

int CFrameFactory::ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) {
  FrameRequest r;
  r.frameClass = "CLoadingFrameWnd";
  r.args = FrameArgs::Of(0, 0, width, height, text);
  r.owner = owner;
  r.title = "LoadingFrameWnd";
  r.style = frame_styles::kOverlapped;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return -1;
  return RunLoading(made, true, s_loadingWnd);
}

int CFrameFactory::CloseLoading(int code) {
  for (int round = 0; round < kCloseRounds; ++round) {
    ::Sleep(kCloseRoundMs);
    HWND loading = s_loadingWnd.load();
    if (loading == nullptr || !::IsWindow(loading)) continue;
    CMessageWindow::Post(nullptr, [loading, code] {
      // The window may have gone (or been replaced) since the task was queued.
      if (::IsWindow(loading)) ::PostMessage(loading, WM_CLOSE, static_cast<WPARAM>(code), 0);
      // The slot is emptied only while it still holds this window, so a newer loading window stays
      // known.
      HWND expected = loading;
      s_loadingWnd.compare_exchange_strong(expected, nullptr);
    });
    return 0;
  }
  VEK_LOG(LOG_WARNING, "Fail to find loading wnd");
  return 0;
}

void CFrameFactory::PostCloseLoading(int code) {
  // The exchange lets one caller take the handle, so a second call posts nothing. Unlike
  // CloseLoading it does not wait for a window still to come.
  HWND loading = s_loadingWnd.exchange(nullptr);
  if (loading != nullptr) ::PostMessage(loading, WM_CLOSE, static_cast<WPARAM>(code), 0);
}

HWND CFrameFactory::GetActiveOwnerWindow() {
  HWND loading = s_loadingWnd.load();
  if (loading != nullptr && ::IsWindow(loading)) return loading;
  HWND main = MainWindow();
  if (main != nullptr && ::IsWindowVisible(main)) return main;
  return WindowLookup::FindPracticeWindow();
}
