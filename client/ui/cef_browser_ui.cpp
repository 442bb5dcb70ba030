/*
 * Shows a web page in a layout control by driving a browser that arrives some time after it is
 * asked for. DoInit asks for the browser on a blank page, and OnBrowserCreated then replays what
 * has gathered in pending_. From there StartLoad numbers each load and clears idle_, and OnLoadEnd
 * sets idle_ again and drains completions_, where later loads and scripts wait. Placement runs
 * separately: paints, moves and visibility changes fit the browser's window to the part of the
 * control in sight. The queues have no lock, so these methods belong on the UI thread.
 */
#include "client/ui/cef_browser_ui.h"

#include <algorithm>
#include <cstdarg>

#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/request_credentials.h"
#include "client/ui/bridge_origin_guard.h"
#include "client/ui/cef_client_handler.h"
#include "client/ui/process_message_handler.h"

using namespace DuiLib;

namespace {

constexpr char kClass[] = "CefBrowserUI";

std::string FormatV(const char* format, va_list args) {
  CString text;
  text.FormatV(format, args);
  return text.GetString();
}

}  // namespace

CCefBrowserUI::CCefBrowserUI(const ItemWindowKindRecord* itemWindowKind, const MainWindowRecord* mainWindow,
                             const ProgramConfigRecord* config, const SignInReturnOrigins* signInOrigins)
    : message_handler_(new CProcessMessageHandler(itemWindowKind, mainWindow)), config_(config),
      signInOrigins_(signInOrigins) {}

// The handler is detached first, so events that arrive while the browser closes find no owner.
// DetachOwner checks for the UI thread, so a control that has a handler must be destroyed there.
CCefBrowserUI::~CCefBrowserUI() {
  if (client_handler_) client_handler_->DetachOwner();
  if (browser_) {
    if (!BrowserIsFrameWindow() && IsWindow(browser_window_)) {
      // Windows destroys child windows with their parent. Taking the browser's window off the
      // frame lets it outlast the frame until CloseBrowser has done its work.
      SetParent(browser_window_, nullptr);
      ShowWindow(browser_window_, SW_HIDE);
    }
    browser_->GetHost()->CloseBrowser(true);
  }
  ResetCursorIfHovered();
  // Work still queued never runs.
  pending_.clear();
  completions_.clear();
}

LPCTSTR CCefBrowserUI::GetClass() const { return kClass; }

// The name asked for here is "CefBrowser", not the "CefBrowserUI" that GetClass returns. A null
// name goes to the base class.
LPVOID CCefBrowserUI::GetInterface(LPCTSTR pstrName) {
  if (pstrName && std::string(pstrName) == "CefBrowser") return this;
  return CControlUI::GetInterface(pstrName);
}

CefRefPtr<CefRenderHandler> CCefBrowserUI::GetRenderHandler() { return nullptr; }

// The 1 by 1 rectangle is a placeholder; UpdateBrowserPos gives the window its real place once the
// browser is there.
void CCefBrowserUI::CreateWindowInfo(CefWindowInfo& info) {
  RECT rc{0, 0, 1, 1};
  info.SetAsChild(m_pManager ? m_pManager->GetPaintWindow() : nullptr, rc);
}

void CCefBrowserUI::DoInit() {
  // A second call makes no second browser, and a call without a manager leaves client_handler_
  // unset, so a later call can still do the work. GetRenderHandler and CreateWindowInfo are
  // virtual and take effect here, as they would not in the constructor.
  if (client_handler_ || !m_pManager) return;
  client_handler_ = new CCefClientHandler(this, m_pManager->GetPaintWindow(), GetRenderHandler());
  CefWindowInfo info;
  CreateWindowInfo(info);
  CCefClientHandler::CreateBrowser(info, client_handler_.get(), "about:blank", CefBrowserSettings());
}

// Without a browser the page address stays empty, and without a frame window the class name does;
// the guard decides on those empty texts.
void CCefBrowserUI::OnProcessMessage(CefRefPtr<CefProcessMessage> message) {
  if (!message) return;
  // The page's address and the window this browser lies in decide which bridge calls go on.
  std::string page;
  if (browser_) {
    if (CefRefPtr<CefFrame> frame = browser_->GetMainFrame()) page = frame->GetURL().ToString();
  }
  char windowClass[128] = {};
  if (m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr) {
    ::GetClassName(m_pManager->GetPaintWindow(), windowClass, static_cast<int>(sizeof(windowClass)));
  }
  const std::string function = message->GetName().ToString();
  if (!bridge_guard::Allow(signInOrigins_, function, page, windowClass)) {
    VEK_LOG(LOG_WARNING, "Bridge call %s dropped from origin %s", function.c_str(),
            bridge_guard::OriginOf(page).c_str());
    return;
  }
  if (message_handler_) message_handler_->OnProcessMessageReceived(message);
}

void CCefBrowserUI::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  if (browser_ || !browser) return;
  // browser_ must be set before the replay: an action that found it null would put itself back
  // into pending_ and the loop would not end. A queued load followed by a script becomes load 1,
  // with the script waiting in completions_ under number 1.
  browser_ = browser;
  browser_window_ = browser->GetHost()->GetWindowHandle();
  while (!pending_.empty()) {
    Action action = std::move(pending_.front());
    pending_.pop_front();
    if (action) action();
  }
}

void CCefBrowserUI::OnLoadStart() {}

void CCefBrowserUI::OnLoadEnd(int) {
  // idle_ is set before the queue is drained, otherwise a waiting load would queue itself again
  // under the same number. Say load 1 ends with a load and a script waiting: the load starts as
  // number 2, the script then finds idle_ false and moves behind it under 2, and the loop stops at
  // the first entry numbered 2.
  idle_.store(true);
  const int32_t current = load_number_.load();
  while (!completions_.empty()) {
    if (completions_.front().first > current) break;
    std::pair<int32_t, Action> entry = std::move(completions_.front());
    completions_.pop_front();
    if (entry.first == current && entry.second) entry.second();
  }
}

// A failed load ends like a finished one, so its completion and the requests behind it still run.
// OnLoadEnd here does not read the status.
void CCefBrowserUI::OnLoadError(int, const CefString&, const CefString&) { OnLoadEnd(-1); }

void CCefBrowserUI::OnTitleChange(const CefString& newTitle) {
  title = newTitle;
  if (titleChanged) titleChanged(newTitle);
}

// The test port is applied here and not in StartLoad, because a waiting load passes through
// StartLoad again and must not be adjusted twice.
void CCefBrowserUI::LoadUrl(const CString& url, Action completion) {
  // The system code page is UTF-8: the adjusted text is the URL's UTF-8 form.
  CString adjusted = RequestCredentials::ApplyTestPort(url, config_ != nullptr ? config_->Get() : ProgramConfig());
  StartLoad(CefString(adjusted.GetString()), std::move(completion));
}

void CCefBrowserUI::StartLoad(const CefString& url, Action completion) {
  // An empty address takes no number, and its completion is not run.
  if (url.empty()) return;
  if (!browser_) {
    pending_.push_back([this, url, completion] { StartLoad(url, completion); });
    return;
  }
  if (idle_.load()) {
    idle_.store(false);
    const int32_t number = ++load_number_;
    // The completion is queued before the load is issued, so it stands ahead of anything that
    // comes to wait for this load. A null one is queued too and skipped by OnLoadEnd.
    completions_.emplace_back(number, std::move(completion));
    if (CefRefPtr<CefFrame> frame = browser_->GetMainFrame()) frame->LoadURL(url);
    return;
  }
  // The request waits under the number of the load in progress, not one of its own; it gets its
  // number when it is issued.
  completions_.emplace_back(load_number_.load(), [this, url, completion] { StartLoad(url, completion); });
}

void CCefBrowserUI::LoadUrlFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string url = FormatV(format, args);
  va_end(args);
  LoadUrl(CString(url));
}

void CCefBrowserUI::ExecuteJavaScript(const CefString& script) {
  // idle_ is cleared only once a browser exists, so before that a script falls through to pending_
  // and keeps its place behind earlier loads.
  if (!idle_.load()) {
    completions_.emplace_back(load_number_.load(), [this, script] { ExecuteJavaScript(script); });
  } else if (browser_) {
    if (CefRefPtr<CefFrame> frame = browser_->GetMainFrame()) frame->ExecuteJavaScript(script, CefString(), 0);
  } else {
    pending_.push_back([this, script] { ExecuteJavaScript(script); });
  }
}

void CCefBrowserUI::ExecuteJavaScriptFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string script = FormatV(format, args);
  va_end(args);
  ExecuteJavaScript(CefString(script));
}

// A reload takes no load number and leaves idle_ alone, so a script asked for meanwhile is not
// held back by it.
void CCefBrowserUI::Reload() {
  if (browser_)
    browser_->Reload();
  else
    pending_.push_back([this] { Reload(); });
}

bool CCefBrowserUI::BrowserIsFrameWindow() const {
  return m_pManager && browser_window_ == m_pManager->GetPaintWindow();
}

// Works from the control outwards, cutting at each ancestor. A control at {0,0,800,600} in a
// container at {0,50,800,450} with an inset of 10 and a vertical scroll bar starting at 784 gives
// {10,60,784,440}. An ancestor that is no container cuts with its whole rectangle.
RECT CCefBrowserUI::ShownPart() const {
  RECT shown = GetPos();
  for (CControlUI* p = GetParent(); p != nullptr; p = p->GetParent()) {
    RECT inner = p->GetPos();
    if (auto* box = static_cast<CContainerUI*>(p->GetInterface("Container"))) {
      const RECT inset = box->GetInset();
      inner.left += inset.left;
      inner.top += inset.top;
      inner.right -= inset.right;
      inner.bottom -= inset.bottom;
      const CScrollBarUI* vertical = box->GetVerticalScrollBar();
      if (vertical != nullptr && vertical->IsVisible()) inner.right = std::min(inner.right, vertical->GetPos().left);
      const CScrollBarUI* horizontal = box->GetHorizontalScrollBar();
      if (horizontal != nullptr && horizontal->IsVisible()) inner.bottom = std::min(inner.bottom, horizontal->GetPos().top);
    }
    if (!IntersectRect(&shown, shown, inner)) return RECT{};
  }
  return shown;
}

void CCefBrowserUI::UpdateBrowserPos() {
  if (!browser_) {
    // One placement waits for the browser however often the control is painted before it comes:
    // it places the window where the control is when it runs.
    if (pos_pending_) return;
    pos_pending_ = true;
    pending_.push_back([this] {
      // Cleared before the call, so the flag is true only while a placement really is in the
      // queue.
      pos_pending_ = false;
      UpdateBrowserPos();
    });
    return;
  }
  if (BrowserIsFrameWindow() || !IsWindow(browser_window_)) return;
  // The browser is a window of its own over the frame: it covers only what its containers show of
  // the control (a page scrolled partly away is cut, one scrolled out of sight is hidden).
  const RECT rc = ShownPart();
  if (rc.right <= rc.left || rc.bottom <= rc.top) {
    if (IsWindowVisible(browser_window_)) ShowWindow(browser_window_, SW_HIDE);
    return;
  }
  POINT corner{rc.left, rc.top};
  // MoveWindow takes screen coordinates for a pop-up window but the parent's client coordinates
  // for a child, so only a pop-up's corner is converted.
  if ((GetWindowLongPtr(browser_window_, GWL_STYLE) & WS_POPUP) && m_pManager)
    ClientToScreen(m_pManager->GetPaintWindow(), &corner);
  MoveWindow(browser_window_, corner.x, corner.y, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  // Brings back a window hidden while out of sight, but not one whose control is itself hidden.
  if (IsVisible() && !IsWindowVisible(browser_window_)) ShowWindow(browser_window_, SW_SHOWNORMAL);
}

void CCefBrowserUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The base class stores the rectangle first, because ShownPart reads it through GetPos.
  CControlUI::SetPos(rc, bNeedInvalidate);
  // A scroll of a container places its controls again without painting those out of sight.
  if (browser_) UpdateBrowserPos();
}

void CCefBrowserUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  UpdateBrowserPos();
  CControlUI::DoPaint(r, rcPaint);
}

void CCefBrowserUI::SetVisibleAs(bool visible, bool intern) {
  if (browser_) {
    if (!BrowserIsFrameWindow() && IsWindow(browser_window_)) {
      const RECT shown = ShownPart();
      const bool inSight = shown.right > shown.left && shown.bottom > shown.top;
      ShowWindow(browser_window_, visible && inSight ? SW_SHOWNORMAL : SW_HIDE);
      if (!visible) ResetCursorIfHovered();
    }
  } else {
    // Only the browser's window has to wait; the control's own flag changes at once below. The
    // replay sets both again in call order, so the last call wins.
    pending_.push_back([this, visible, intern] { SetVisibleAs(visible, intern); });
  }
  if (intern)
    CControlUI::SetInternVisible(visible);
  else
    CControlUI::SetVisible(visible);
}

void CCefBrowserUI::SetVisible(bool bVisible) { SetVisibleAs(bVisible, false); }

void CCefBrowserUI::SetInternVisible(bool bVisible) { SetVisibleAs(bVisible, true); }

void CCefBrowserUI::ResetCursorIfHovered() {
  if (!m_pManager) return;
  HWND frame = m_pManager->GetPaintWindow();
  if (!IsWindow(frame)) return;
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(frame, &pt);
  // GetPos is in the frame's client coordinates, hence the conversion above. The cursor belongs to
  // the window class, so the change reaches every window of the frame's class.
  if (PtInRect(GetPos(), pt))
    SetClassLongPtr(frame, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_ARROW)));
}

void CCefBrowserUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (pstrName && std::string(pstrName) == "homepage") {
    // The attribute is used up here; a null value becomes an empty address, which loads nothing.
    LoadUrl(CString(pstrValue ? pstrValue : ""));
    return;
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}
