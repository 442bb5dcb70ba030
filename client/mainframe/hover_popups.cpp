// The hover pop-ups of the main window: the homework remark, the district chooser, the account
// card, the student-information edit button and the homework row highlight.
#include "client/mainframe/hover_popups.h"

#include "client/core/window_openers_front.h"
#include "client/core/window_messages.h"
#include "client/popups/remark_wnd.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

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

HWND HoverPopups::Main() const { return pm_.GetPaintWindow(); }

void HoverPopups::HideCard() {
  if (card_ != nullptr && ::IsWindowVisible(card_)) ::ShowWindow(card_, SW_HIDE);
}

void HoverPopups::Enter(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "Homework_Remark") {
    // An open remark window is reused; it deletes itself when it is closed.
    const HWND owner = Main();
    auto* remark = dynamic_cast<CRemarkWnd*>(remark_.Get());
    if (remark == nullptr) {
      remark = dynamic_cast<CRemarkWnd*>(openers_.CreateRemarkWnd(owner));
      if (remark == nullptr) return;
      remark_.Keep(remark);
    }
    const HWND hwnd = remark_.Handle();
    remark->SetRemark(std::string(sender->GetUserData()));
    ::ShowWindow(hwnd, SW_SHOW);
    RECT main{}, own{};
    ::GetWindowRect(owner, &main);
    ::GetWindowRect(hwnd, &own);
    const RECT at = sender->GetPos();
    ::MoveWindow(hwnd, main.left + at.left - (own.right - own.left) / 2, main.top + at.top + 20, 272,
                 remark->GetHeight(), FALSE);
  } else if (name == "BtnDistrictInfo" || name == "Me_BtnArea") {
    CWindowWnd* district = district_.Get();
    if (district == nullptr) return;
    POINT corner{sender->GetPos().left, sender->GetPos().bottom + 5};
    ::ClientToScreen(Main(), &corner);
    ::SetWindowPos(district_.Handle(), nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | kNoCopyBits);
    district->ShowWindow(true, true);
  } else if (name == "BtnJumpToMeInfo") {
    if (::FindWindow("MeInfoFrame", nullptr) != nullptr) return;
    card_ = openers_.ShowMeInfo(Main(), sender);
  } else if (name == "Me_StuInfoLayout") {
    if (CControlUI* edit = pm_.FindControl("Me_EditMyStuNo")) edit->SetVisible(true);
  } else if (name == "Homework_WorkItem") {
    SetRowLook(sender, "#FFAAF1B1", "#FFF5FDF5");
  }
}

void HoverPopups::Leave(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "Homework_Remark") {
    if (::IsWindow(remark_.Handle())) {
      ::ShowWindow(remark_.Handle(), SW_HIDE);
      ::PostMessage(remark_.Handle(), WM_CLOSE, 0, 0);
    }
    // A closing window is not reused: the next enter opens a new one.
    remark_.Forget();
  } else if (name == "BtnJumpToMeInfo") {
    if (HWND card = ::FindWindow("MeInfoFrame", nullptr)) ::PostMessage(card, WM_ME_INFO_ARM, 0, 0);
  } else if (name == "Homework_WorkItem") {
    SetRowLook(sender, "#FFF5F5F5", "#FFF8FAFC");
  }
}
