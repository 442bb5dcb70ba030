#include "client/dialogs/examine_tip_box.h"

using namespace DuiLib;

namespace {
constexpr UINT kClassSaveBits = 0x0800;  // CS_SAVEBITS
}  // namespace

UINT CWndExamineTipBox::GetClassStyle() const { return kClassSaveBits | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW; }

const char* CWndExamineTipBox::LayoutFile() const {
  return m_config.Get().ExamSimModeVersion == "5" ? "Layout\\Examine\\ExamineTipBox2.xml"
                                                   : "Layout\\Examine\\ExamineTipBox.xml";
}

const std::vector<std::string>& CWndExamineTipBox::ClientClasses() const {
  static const std::vector<std::string> kClasses = {"ButtonUI"};
  return kClasses;
}

LRESULT CWndExamineTipBox::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!::IsZoomed(m_hWnd)) {
    const RECT box = m_pm.GetSizeBox();
    const bool left = pt.x < client.left + box.left, right = pt.x >= client.right - box.right;
    const bool top = pt.y < client.top + box.top, bottom = pt.y >= client.bottom - box.bottom;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  return FrameSkeleton::OnNcHitTest(uMsg, wParam, lParam, bHandled);
}

void CWndExamineTipBox::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn" || name == "CancelBtn") {
    Close(kCancel);
  } else if (name == "ConfirmBtn") {
    Close(kConfirm);
  }
}
