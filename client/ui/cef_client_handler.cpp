/*
 * Takes the browser layer's callbacks and passes those that concern the control to it on the UI
 * thread. RunOnUIThread is the common path: it runs an event at once or posts it, and drops it
 * when the owner is gone. The first main-frame load end is passed on as the browser's arrival, and
 * later ones as ends of loads. owner_ and frame_window_ are atomic and render_handler_ has a lock,
 * because DetachOwner clears them while callbacks may be reading them on other threads.
 */
#include "client/ui/cef_client_handler.h"

#include "client/core/data_folder.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/main_message_loop.h"
#include "platform/cef/cef_policy.h"

namespace {

constexpr int kVkF5 = 0x74;
constexpr int kVkF12 = 0x7B;

// Only the exact text "1" switches a flag on; "true" counts as off.
bool TestIniFlag(const char* key) { return DataFolder::GetTestIniValue("cef", key) == "1"; }

// A missing loop fails the check just as a wrong thread does.
void RequireUiThread() {
  CMainMessageLoopWin* loop = CMainMessageLoopWin::Get();
  if (!(loop && loop->RunsTasksOnCurrentThread()))
    cef::CheckFailed("CMainMessageLoopWin::Get()->RunsTasksOnCurrentThread()");
}

}  // namespace

// For example, "--type=renderer" gives 1 and "--type=gpu-process" gives 3.
int GetCefProcessType(const CefMainArgs& args) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(args.argc, args.argv);
  if (!commandLine->HasSwitch("type")) return 0;
  if (commandLine->GetSwitchValue("type").ToString() == "renderer") return 1;
  return 3;
}

CCefClientHandler::CCefClientHandler(CCefBrowserUI* owner, HWND frameWindow, CefRefPtr<CefRenderHandler> renderHandler)
    : owner_(owner), frame_window_(frameWindow), render_handler_(std::move(renderHandler)) {}

void CCefClientHandler::DetachOwner() {
  RequireUiThread();
  owner_.store(nullptr);
  frame_window_.store(nullptr);
  vek::MutexLock lock(render_lock_);
  render_handler_ = nullptr;
}

// Success here is only an accepted request: the control gets its browser later, through
// OnBrowserCreated.
void CCefClientHandler::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                      const CefString& url, const CefBrowserSettings& settings) {
  RequireUiThread();
  if (!CefBrowserHost::CreateBrowser(windowInfo, client, url, settings, nullptr))
    cef::Log(LOGSEVERITY_ERROR, "browser not created: the browser layer refused it");
}

CefRefPtr<CefRenderHandler> CCefClientHandler::GetRenderHandler() {
  // The reference is copied under the lock, so the caller's handler stays alive even if
  // DetachOwner drops this one right after.
  vek::MutexLock lock(render_lock_);
  return render_handler_;
}

void CCefClientHandler::RunOnUIThread(std::function<void(CCefBrowserUI*)> event) {
  CCefBrowserUI* owner = owner_.load();
  if (!owner) return;
  CMainMessageLoopWin* loop = CMainMessageLoopWin::Get();
  if (!loop) return;
  // DetachOwner is bound to this same thread, so no other thread can detach the owner while the
  // event runs.
  if (loop->RunsTasksOnCurrentThread()) {
    event(owner);
    return;
  }
  CefRefPtr<CCefClientHandler> self(this);
  // Posts a fresh pass through this method instead of the bare event, so owner_ is read again when
  // the task runs. self keeps the handler alive until then.
  loop->PostClosure([self, event = std::move(event)]() mutable { self->RunOnUIThread(std::move(event)); });
}

bool CCefClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                                 CefRefPtr<CefProcessMessage> message) {
  if (!message) return true;
  // The posted task may run after this callback has returned, when the browser layer's message may
  // no longer be used, so it carries a copy.
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  RunOnUIThread([copy](CCefBrowserUI* owner) { owner->OnProcessMessage(copy); });
  return true;
}

bool CCefClientHandler::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& targetUrl,
                                      const CefString&, cef_window_open_disposition_t, bool, const CefPopupFeatures&,
                                      CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) {
  cef::OpenExternally(targetUrl.ToString());
  // True cancels the pop-up inside the browser layer.
  return true;
}

void CCefClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                            CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel> model) {
  if (model && !TestIniFlag("allow_right_click")) model->Clear();
}

void CCefClientHandler::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) {
  if (!frame || !frame->IsMain()) return;
  RunOnUIThread([](CCefBrowserUI* owner) { owner->OnLoadStart(); });
}

void CCefClientHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  // Only the main frame's document ends a load: a sub-frame finishing first must not run the
  // completion and the waiting scripts against a page that is still loading.
  if (!frame || !frame->IsMain()) return;
  // The control opens its browser on a blank page, and that page's end is the first seen here. It
  // leads to OnBrowserCreated, which may issue load 1; the second end then completes load 1. The
  // exchange lets one call only take the first branch.
  if (!first_load_seen_.exchange(true)) {
    RunOnUIThread([browser](CCefBrowserUI* owner) { owner->OnBrowserCreated(browser); });
    return;
  }
  RunOnUIThread([httpStatusCode](CCefBrowserUI* owner) { owner->OnLoadEnd(httpStatusCode); });
}

void CCefClientHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                                    const CefString& errorText, const CefString& failedUrl) {
  if (!frame || !frame->IsMain()) return;
  RunOnUIThread([errorCode, errorText, failedUrl](CCefBrowserUI* owner) {
    owner->OnLoadError(errorCode, errorText, failedUrl);
  });
}

bool CCefClientHandler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>, uint32_t mask) {
  // Tests a single bit: a drag offering both copy and link is cancelled, one offering copy alone
  // goes on.
  return (mask & DRAG_OPERATION_LINK) != 0;
}

bool CCefClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle,
                                      bool*) {
  const bool devKeys = TestIniFlag("show_devtools");
  if (event.type == KEYEVENT_RAWKEYDOWN && devKeys && browser) {
    if (event.windows_key_code == kVkF5) {
      browser->Reload();
      return true;
    }
    if (event.windows_key_code == kVkF12) {
      CefWindowInfo info;
      info.SetAsPopup(nullptr, "DevTools");
      // Unlike F5, F12 does not return here, so the last line decides whether the page gets the
      // key too.
      browser->GetHost()->ShowDevTools(info, this, CefBrowserSettings(), CefPoint());
    }
  }
  // Key releases go to the browser's window, so the frame is sent a copy. Posting keeps this
  // thread from waiting on the UI thread.
  if (event.type == KEYEVENT_KEYUP && owner_.load()) {
    HWND frameWindow = frame_window_.load();
    if (frameWindow)
      PostMessage(frameWindow, WM_KEYUP, static_cast<WPARAM>(event.windows_key_code),
                  static_cast<LPARAM>(event.native_key_code));
  }
  // True marks the key as handled, so the page gets keys only while an editable field has the
  // focus.
  return !event.focus_on_editable_field;
}

void CCefClientHandler::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  RunOnUIThread([title](CCefBrowserUI* owner) { owner->OnTitleChange(title); });
}
