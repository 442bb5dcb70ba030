/*
 * Shows two small frames: one places itself beside a control of its parent and closes by timer or
 * button, the other loads a local grading page into its browser control. Each does its set-up in
 * InitWindow, and their timer and click paths end in Close(1).
 */
#include "client/dialogs/score_frames.h"

#include "client/dialogs/info_frames.h"
#include "client/core/app_paths.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

void CScoreResultFrame::InitWindow() {
  RECT parent{};
  RECT own{};
  ::GetWindowRect(m_parent, &parent);
  ::GetWindowRect(m_hWnd, &own);
  // A parent at (100, 50), left 200, bottom 400 and an own height of 120 give x = 330 and y = 340,
  // so the frame's lower edge lies 10 pixels below the anchor's.
  const int x = parent.left + m_left + 30;
  const int y = parent.top + m_bottom + 10 - (own.bottom - own.top);
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const bool good = m_good == 1;
  if (CControlUI* main = m_pm.FindControl("LyMain")) {
    main->SetAttribute("bkimage", good ? "Assist\\Bg_Score_Good.png" : "Assist\\Bg_Score_Bad.png");
  }
  SetControlText("LblTip", good ? "不错, 再接再厉" : "努力, 继续加油");
  ::SetTimer(m_hWnd, kCloseTimer, kCloseAfterMs, nullptr);
}

LRESULT CScoreResultFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kCloseTimer) Close(1);
  bHandled = FALSE;
  return 0;
}

LRESULT CScoreResultFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The timer is stopped while the window handle still exists.
  if (uMsg == WM_DESTROY) ::KillTimer(m_hWnd, kCloseTimer);
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

void CScoreResultFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(1);
}

void CScoreTipFrameWnd::InitWindow() {
  SetControlText("Title", "评分标准");
  CCefBrowserUI* content = FindBrowser(m_pm, "CefContent");
  // Without the browser control m_loaded stays empty.
  if (content == nullptr) return;
  m_loaded.Format("%s%s\\Grading.html", AppPaths::GetAppDirectory().GetString(), "\\load");
  content->LoadUrl(m_loaded);
}

void CScoreTipFrameWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "ScoreTipCloseBtn") Close(1);
}
