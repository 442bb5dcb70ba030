#include "client/mainframe/update_prompt.h"

#include "client/core/product_texts.h"
#include "client/db/user_tables.h"
#include "client/mainframe/update_launch.h"

using namespace DuiLib;

namespace {

constexpr UINT_PTR kTimerDots = 1001;
constexpr UINT_PTR kTimerResult = 1002;
constexpr int kUpdaterDetectionMs = 1500;

}  // namespace

void CWndUpdateFrame::InitWindow() {
  m_version = m_pm.FindControl("LabVersion");
  m_checking = m_pm.FindControl("LabChecking");
  ::SetTimer(m_hWnd, kTimerDots, 500, nullptr);
  ::SetTimer(m_hWnd, kTimerResult, 3000, nullptr);
  updater::StartUpdater(kUpdaterDetectionMs, m_testVersion, ProgramConfigRecord::DataFolder(m_config));
  if (CTabLayoutUI* tab = FindTabLayout("TabPage")) tab->SelectItem(1);
}

bool CWndUpdateFrame::HandOver() {
  HWND updaterWindow = updater::FindUpdaterWindow(SharedUpdateState());
  if (updaterWindow == nullptr) return false;
  ::KillTimer(m_hWnd, kTimerDots);
  ::KillTimer(m_hWnd, kTimerResult);
  ::ShowWindow(m_hWnd, SW_HIDE);
  Close(0);
  // Another process's window: shown and raised; it keeps its own owner.
  ::ShowWindow(updaterWindow, SW_SHOW);
  ::SetForegroundWindow(updaterWindow);
  return true;
}

LRESULT CWndUpdateFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kTimerDots) {
    if (m_checking != nullptr) {
      CString dots(m_checking->GetUserData());
      m_checking->SetText((CString("正在检测中") + dots).GetString());
      m_checking->SetUserData(dots.GetLength() < 6 ? (dots + ".").GetString() : "");
    }
    HandOver();
  } else if (wParam == kTimerResult) {
    ::KillTimer(m_hWnd, kTimerDots);
    ::KillTimer(m_hWnd, kTimerResult);
    if (HandOver()) return 0;
    if (CTabLayoutUI* tab = FindTabLayout("TabPage")) tab->SelectItem(0);
    CString version;
    CConfigTable::GetValue("System", "C_Version", version);
    if (m_version != nullptr) {
      CString text;
      text.Format("当前已是最新版本：V%s", version.GetString());
      m_version->SetText(text.GetString());
    }
  } else {
    bHandled = FALSE;
  }
  return 0;
}

void CWndUpdateFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && std::string(msg.pSender->GetName()) == "BtnClose") Close(0);
}

CWndUpdateFrame* OpenUpdatePrompt(HWND owner, bool testVersion, const ProgramConfigRecord* config) {
  auto* frame = new CWndUpdateFrame(testVersion, config);
  const CString title = ProductTexts::Name() + "更新";
  if (frame->Create(owner, title.GetString(), WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, 0) == nullptr) {
    delete frame;
    return nullptr;
  }
  frame->CenterWindow();
  frame->ShowWindow(true, true);
  return frame;
}
