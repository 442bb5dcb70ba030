// The hover pop-ups of the main window: the homework remark, the district chooser, the account
// card, the student-information edit button and the homework row highlight.
#include "client/core/frame_util.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/ui/popups/remark_wnd.h"

using namespace DuiLib;

namespace {

constexpr UINT kNoCopyBits = 0x0100;  // SWP_NOCOPYBITS: the platform layer repaints anyway

void SetRowLook(CControlUI* sender, const char* border, const char* underlay) {
  CControlUI* row = sender != nullptr ? sender->GetParent() : nullptr;
  if (row == nullptr) return;
  row->SetAttribute("bordercolor", border);
  if (CPaintManagerUI* pm = row->GetManager()) {
    if (CControlUI* under = pm->FindSubControlByName(row, "TbUnderLayout")) under->SetAttribute("bkcolor", underlay);
  }
}

}  // namespace

void CMainFrameWnd::ShowHoverPopup(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "Homework_Remark") {
    // An open remark window is reused; the window keeps only its handle, the window deletes
    // itself when it is closed.
    auto* remark = ::IsWindow(m_remarkHwnd) ? dynamic_cast<CRemarkWnd*>(m_pRemarkWnd) : nullptr;
    if (remark == nullptr) {
      remark = dynamic_cast<CRemarkWnd*>(FrameUtil::CreateRemarkWnd(m_hWnd));
      if (remark == nullptr) return;
      m_pRemarkWnd = remark;
      m_remarkHwnd = remark->GetHWND();
    }
    remark->SetRemark(std::string(sender->GetUserData()));
    ::ShowWindow(m_remarkHwnd, SW_SHOW);
    RECT main{}, own{};
    ::GetWindowRect(m_hWnd, &main);
    ::GetWindowRect(m_remarkHwnd, &own);
    const RECT at = sender->GetPos();
    ::MoveWindow(m_remarkHwnd, main.left + at.left - (own.right - own.left) / 2, main.top + at.top + 20, 272,
                 remark->GetHeight(), FALSE);
  } else if (name == "BtnDistrictInfo" || name == "Me_BtnArea") {
    if (m_pDistrictWnd == nullptr || !::IsWindow(m_districtHwnd)) return;
    POINT corner{sender->GetPos().left, sender->GetPos().bottom + 5};
    ::ClientToScreen(m_hWnd, &corner);
    ::SetWindowPos(m_districtHwnd, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | kNoCopyBits);
    m_pDistrictWnd->ShowWindow(true, true);
  } else if (name == "BtnJumpToMeInfo") {
    if (::FindWindow("MeInfoFrame", nullptr) != nullptr) return;
    m_hoverWnd = FrameUtil::ShowMeInfo(m_hWnd, sender);
  } else if (name == "Me_StuInfoLayout") {
    if (CControlUI* edit = m_pm.FindControl("Me_EditMyStuNo")) edit->SetVisible(true);
  } else if (name == "Homework_WorkItem") {
    SetRowLook(sender, "#FFAAF1B1", "#FFF5FDF5");
  }
}

void CMainFrameWnd::HideHoverPopup(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "Homework_Remark") {
    if (::IsWindow(m_remarkHwnd)) {
      ::ShowWindow(m_remarkHwnd, SW_HIDE);
      ::PostMessage(m_remarkHwnd, WM_CLOSE, 0, 0);
    }
    // A closing window is not reused: the next enter opens a new one.
    m_remarkHwnd = nullptr;
    m_pRemarkWnd = nullptr;
  } else if (name == "BtnJumpToMeInfo") {
    if (HWND card = ::FindWindow("MeInfoFrame", nullptr)) ::PostMessage(card, WM_ME_INFO_ARM, 0, 0);
  } else if (name == "Homework_WorkItem") {
    SetRowLook(sender, "#FFF5F5F5", "#FFF8FAFC");
  }
}
