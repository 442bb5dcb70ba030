// WindowOpeners' loading window, outside pages, application windows and the frames of the core's services:
// forwarded to the factory it was made over.
#include "client/core/window_openers_front.h"

#include <cstdio>

#include "client/core/log.h"
#include "client/core/desktop_browser.h"

// Passes window requests to the factory that Factory() returns, which is fetched anew and checked
// for null on every forwarded call. With no factory, a call that returns a value gives a neutral
// answer (-1, 0, null or true) and a void call does nothing, so callers need no check of their
// own. OpenWebPage is the exception and falls back to the desktop browser. ShowWrongbookToast
// builds its text here before going through ShowWarning, and ListenSelectHeight is plain
// arithmetic that needs no factory.
int WindowOpeners::ShowLoading(HWND owner, int showDelayMs, int timeoutMs) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowLoading(owner, showDelayMs, timeoutMs) : -1;
}

// With no factory, created is never called and -1 comes back at once, so a caller must not wait
// for a handle. The interface's default body ignores created as well and runs ShowLoading with
// both times 0.
int WindowOpeners::ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowLoadingFor(owner, created) : -1;
}

int WindowOpeners::ShowLoadingWithText(HWND owner, int width, int height, const std::string& text) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowLoadingWithText(owner, width, height, text) : -1;
}

// Unlike the other forwarders, this one logs a warning when there is no factory, and its -1 then
// means that nothing was asked to close.
int WindowOpeners::CloseLoading(int code) const {
  IWindowOpeners* impl = Factory();
  if (impl == nullptr) {
    VEK_LOG(LOG_WARNING, "Fail to find loading wnd");
    return -1;
  }
  return impl->CloseLoading(code);
}

// Without a factory the code is dropped with no log entry and no result, where CloseLoading
// reports both.
void WindowOpeners::PostCloseLoading(int code) const {
  if (IWindowOpeners* impl = Factory()) impl->PostCloseLoading(code);
}

HWND WindowOpeners::GetLoadingWindow() const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->OpenLoadingWindow() : nullptr;
}

HWND WindowOpeners::GetActiveOwnerWindow() const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->GetActiveOwnerWindow() : nullptr;
}

// Default for factories that don't override it; defined here so that the interface header needn't
// include the desktop browser's header.
bool IWindowOpeners::OpenWebPage(const std::string& url) { return DesktopBrowser::Open(url); }

// Still opens the page when there is no factory, by the same DesktopBrowser call that the
// interface's default makes.
bool WindowOpeners::OpenWebPage(const std::string& url) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->OpenWebPage(url) : DesktopBrowser::Open(url);
}

// Without a factory this simply returns and the process keeps running, so code after the call can
// still be reached.
void WindowOpeners::Shutdown(bool relogin) const {
  if (IWindowOpeners* impl = Factory()) impl->Shutdown(relogin);
}

int WindowOpeners::Logout() const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->Logout() : 0;
}

DuiLib::CWindowWnd* WindowOpeners::OpenStartup() const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->OpenStartup() : nullptr;
}

void WindowOpeners::OpenLogin(int code, const std::string& message) const {
  if (IWindowOpeners* impl = Factory()) impl->OpenLogin(code, message);
}

HWND WindowOpeners::OpenMainFrame() const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->OpenMainFrame() : nullptr;
}

void WindowOpeners::OpenPaperCheck() const {
  if (IWindowOpeners* impl = Factory()) impl->OpenPaperCheck();
}

// True is also the answer without a factory, matching the interface's default, so it doesn't prove
// that a window was opened.
bool WindowOpeners::OpenEngineTest(const std::string& text, bool flag) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->OpenEngineTest(text, flag) : true;
}

void WindowOpeners::CloseTransLayoutFrame() const {
  if (IWindowOpeners* impl = Factory()) impl->CloseTransLayoutFrame();
}

int WindowOpeners::ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowScoreBestTips(parent, tipValue, score, better) : -1;
}

void WindowOpeners::ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width,
                                int height) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowWarning(parent, kind, text, displayMs, width, height);
}

void WindowOpeners::ShowWrongbookToast(HWND owner, int count) const {
  // Either text is eight Chinese characters, 24 bytes in UTF-8; even with an 11-character int and
  // the terminator that makes 36 bytes, well within 64.
  char text[64];
  // A count of 0 selects the wording without a number; 3 gives the text with "3" in front.
  if (count != 0) {
    std::snprintf(text, sizeof text, "%d道题已加入错题本", count);
  } else {
    std::snprintf(text, sizeof text, "%s", "错题已加入错题本");
  }
  // Kind 3, shown for 3000 ms, width 0 and height 46. ShowWarning does the null check, so without
  // a factory the text is built and then discarded.
  ShowWarning(owner, 3, text, 3000, 0, 46);
}

int WindowOpeners::ShowDownload(HWND owner, const std::string& paperId) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowDownload(owner, paperId) : -1;
}

DuiLib::CWindowWnd* WindowOpeners::ShowDownloadModeless(HWND owner, const std::string& paperId) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowDownloadModeless(owner, paperId) : nullptr;
}

void WindowOpeners::ShowListenSelect(const std::string& paperId, const std::string& text) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowListenSelect(paperId, text);
}

// Height grows by 68 per section type over a fixed 58 and stops growing at four: 0 gives 58, 2
// gives 194, and 4 or 9 both give 330.
int WindowOpeners::ListenSelectHeight(int sectionTypes) const {
  const int shown = sectionTypes < 4 ? sectionTypes : 4;
  return shown * 68 + 58;
}

void WindowOpeners::ShowDisclaimer(HWND owner, const std::string& module, int flag) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowDisclaimer(owner, module, flag);
}

void WindowOpeners::ShowTranslationGuide(HWND parent) const {
  if (IWindowOpeners* impl = Factory()) impl->ShowTranslationGuide(parent);
}

// The 0 returned without a factory can't be told apart from a 0 answered by the factory.
int WindowOpeners::ShowConfirm(HWND owner, const std::string& text, const std::string& button1,
                               const std::string& button2, int layout, int value1, int value2) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowConfirm(owner, text, button1, button2, layout, value1, value2) : 0;
}

// Shares the factory's ShowInfo with ShowInfoPadded; the null third argument means that no text
// padding was given.
DuiLib::CWindowWnd* WindowOpeners::ShowInfo(HWND parent, const std::string& message, const std::string& button,
                                            int width, int height, int page, bool centre, bool modal) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowInfo(parent, message, nullptr, button, width, height, page, centre, modal)
                         : nullptr;
}

// Passes the address of the caller's rectangle, not a copy, so padding must stay valid for the
// whole call.
DuiLib::CWindowWnd* WindowOpeners::ShowInfoPadded(HWND parent, const std::string& message, const RECT& padding,
                                                  const std::string& button, int width, int height, int page,
                                                  bool centre, bool modal) const {
  IWindowOpeners* impl = Factory();
  return impl != nullptr ? impl->ShowInfo(parent, message, &padding, button, width, height, page, centre, modal)
                         : nullptr;
}
