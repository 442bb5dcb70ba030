/*
 * Connects one notification list to its two hosts and to the badge count. Both hosts create a
 * MessageListView, start it at once and forward their clicks to it; the tab does so in its
 * constructor, the window in InitWindow, because placing itself needs a window handle. Each host
 * also gives the view an alive token, and results that come back are dropped once that token has
 * expired. The two Register functions make the hosts available by name, and QueryUnreadBadge
 * fetches a bare count without any view.
 */
#include "client/mainframe/message_wnd_controller.h"

#include <algorithm>

#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_lookup.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/message_handler.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

// ---- the message tab ----------------------------------------------------------------------

CMessageWndController::CMessageWndController(CPaintManagerUI* paintManager, const WindowOpeners& openers,
                                             const JobServices* services) {
  m_pPaintManager = paintManager;
  m_view = std::make_unique<MessageListView>(paintManager, MessageListView::Look::kTab, AliveRef(), openers,
                                             services != nullptr ? services->requests : JobServices::Requests());
  m_view->Start();
}

CMessageWndController::~CMessageWndController() { m_view.reset(); }

void CMessageWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "InitMessage") {
    m_view->ShowWaiting();
  } else if (msg.sType == "click") {
    // The returned flag is ignored: a sender the list does not know has no other handler in this
    // tab.
    m_view->OnClick(msg.pSender);
  }
}

// ---- the message window -------------------------------------------------------------------

void CMessageFrame::InitWindow() {
  // The view takes the token as a weak_ptr, so m_alive stays its only owner here and resetting it
  // in OnClose is enough to expire it.
  m_view = std::make_unique<MessageListView>(&m_pm, MessageListView::Look::kWindow, m_alive, m_openers, m_requests);
  m_view->Start();
  // Beside the main window: its right edge, 32 pixels under its top, and no lower than its bottom
  // (the list scrolls in what is left).
  RECT main{};
  // Without a main window, or when its rectangle can't be read, the frame keeps its current place
  // and size and is still shown below.
  if (HWND owner = m_openers.MainWindow(); owner != nullptr && ::GetWindowRect(owner, &main)) {
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int top = main.top + kBelowMainTop;
    // With a main window from 100 to 700 and an own height of 600, top is 132 and the height
    // becomes min(600, 568) = 568.
    const int height = std::min<int>(own.bottom - own.top, main.bottom - top);
    ::SetWindowPos(m_hWnd, nullptr, main.right - (own.right - own.left), top, own.right - own.left, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void CMessageFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender->GetName() == "BtnClose") {
    Close(0);
    return;
  }
  // m_view is null before InitWindow and again after WM_DESTROY.
  if (m_view) m_view->OnClick(msg.pSender);
}

LRESULT CMessageFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_LBUTTONDOWN) {
    // A click on the main window closes the message window.
    HWND main = m_openers.MainWindow();
    if (main != nullptr && WindowLookup::GetWindowUnderCursor() == main) Close(0);
  }
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CMessageFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The token goes first, so that no result can find it valid while the view is being destroyed.
  // Other messages that arrive here leave the view alone.
  if (uMsg == WM_DESTROY) {
    m_alive.reset();  // pages still on their way are dropped
    m_view.reset();
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

// ---- registration -------------------------------------------------------------------------

void RegisterMessageController(ControllerMakers& makers) {
  makers.Register<CMessageWndController>(
      "CMessageWndController",
      [](const ControllerInputs& in) { return new CMessageWndController(in.paintManager, in.openers, in.services); });
}

void RegisterMessageFrameMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices& services) {
  makers.Register("CMessageFrame", [&openers, &services](const FrameArgs&) {
    auto* frame = new CMessageFrame(openers, services.requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// The count callback does not touch the interface itself; it posts a second closure to guard,
// which carries its own copy of apply and the count. An empty apply is accepted and the count is
// then dropped.
void QueryUnreadBadge(const JobServices::Requests& requests, HWND guard, std::function<void(int)> apply) {
  CMessageHandler::QueryUnreadCount(requests, [guard, apply = std::move(apply)](int count) {
    CMessageWindow::Post(guard, [apply, count] {
      if (apply) apply(count);
    });
  });
}
