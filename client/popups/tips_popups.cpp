#include "client/popups/tips_popups.h"

#include <cstdio>

#include "client/core/add_local_paper_thread.h"
#include "client/core/window_messages.h"
#include "platform/dui/render.h"

using namespace DuiLib;

CTipsFrame::CTipsFrame(std::string picture, std::string text) : m_picture(std::move(picture)), m_text(std::move(text)) {
  CCairoRenderer reader;
  SIZE size{};
  if (!m_picture.empty() && reader.GetImageSize(CPaintManagerUI::ResolveResourceFile(m_picture), &size)) {
    m_width = size.cx;
    m_height = size.cy;
  }
}

CTipsFrame::~CTipsFrame() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::KillTimer(m_hWnd, kCloseTimer);
}

void CTipsFrame::InitWindow() {
  if (CControlUI* bg = m_pm.FindControl("LyTipsBg")) bg->SetBkImage(m_picture.c_str());
  if (CControlUI* text = m_pm.FindControl("LbTipsTxt")) text->SetText(m_text.c_str());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_width, m_height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOZORDER);
  ::SetTimer(m_hWnd, kCloseTimer, 3000, nullptr);
}

LRESULT CTipsFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kCloseTimer) {
    ::KillTimer(m_hWnd, kCloseTimer);
    Close(1);
  }
  return 0;
}

const std::vector<std::string>& CWndProgreeBar::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI", "OptionUI"};
  return classes;
}

std::string CWndProgreeBar::ProgressText(int done, int total) {
  const float percent = total > 0 ? static_cast<float>(done) / static_cast<float>(total) * 100.0f : 0.0f;
  char text[128];
  std::snprintf(text, sizeof text, "试题导入中(%.0f%%),请稍候", percent);
  return text;
}

void CWndProgreeBar::InitWindow() {
  m_progress = static_cast<CProgressUI*>(m_pm.FindControl("progress"));
  if (m_progress != nullptr && m_progress->GetInterface("Progress") == nullptr) m_progress = nullptr;
  if (m_progress != nullptr) {
    m_progress->SetMaxValue(m_total);
    m_progress->SetMinValue(0);
    m_progress->SetValue(0);
  }
  m_tips = m_pm.FindControl("TxtTips");
}

LRESULT CWndProgreeBar::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_ITEM_IMPORTED) {
    bHandled = FALSE;
    return 0;
  }
  if (m_progress != nullptr) {
    const int value = m_progress->GetValue() + 1;
    m_progress->SetValue(value);
    if (m_tips != nullptr) m_tips->SetText(ProgressText(value, m_total).c_str());
  }
  bHandled = TRUE;
  return 1;
}

void CWndProgreeBar::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "btnClose") {
    CAddLocalPaperThread::cancel.store(true);
    Close(1);
  }
}

void CWrongbookTipFrame::InitWindow() { ::SetTimer(m_hWnd, kCloseTimer, 3000, nullptr); }

LRESULT CWrongbookTipFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kCloseTimer) {
    ::KillTimer(m_hWnd, kCloseTimer);
    Close(1);
  }
  return 0;
}

void CWrongbookTipFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.pSender->GetName() == "CancelButton") ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
  else if (msg.pSender->GetName() == "OKButton") ::PostMessage(m_hWnd, WM_CLOSE, 1, 0);
}

void CWrongbookFixRespFrame::InitWindow() {
  if (CTabLayoutUI* tab = FindTabLayout("TabMain")) tab->SelectItem(m_success ? 1 : 0);
  CWrongbookTipFrame::InitWindow();
}
