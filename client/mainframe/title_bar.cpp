// The main window's title bar: its controls, the drop-down menu and the badges.
#include "client/mainframe/title_bar.h"

#include <string>

#include "client/core/utf16_units.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/drop_down_menu_view.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

// Null both for a null window and for one that does not implement the menu interface, so callers
// need one check only.
IDropDownMenuView* ViewOf(CWindowWnd* window) { return dynamic_cast<IDropDownMenuView*>(window); }

}  // namespace

// The window is destroyed while its handle is still held; Forget then drops the reference. Without
// a live menu only the reference is cleared.
void TitleBar::CloseMenu() {
  if (menu_.Get() != nullptr) ::DestroyWindow(menu_.Handle());
  menu_.Forget();
}

// Keeps plain pointers to controls of the layout, so it has to run once the layout is loaded and
// again if that is rebuilt. A control that is not found stays null, and the methods using it then
// do nothing.
void TitleBar::Bind() {
  homeworkDot_ = pm_.FindControl("Homework_Dot");
  head_ = pm_.FindControl("MeHeadBtn");
  nickName_ = pm_.FindControl("NickName");
  return_ = pm_.FindControl("Return");
}

// Looked up apart from Bind: ShowReturnToIdButton has an effect only after this call.
void TitleBar::BindReturnToId() { returnToId_ = pm_.FindControl("BtnReturnToID"); }

void TitleBar::ShowNickName(bool fit) {
  if (nickName_ == nullptr) return;
  const CString name = CUserUtil::GetDisplayName(session_);
  nickName_->SetText(name.GetString());
  // 20 pixels per counted unit and 20 more as margin: a count of 3 gives a width of 80.
  if (fit) nickName_->SetFixedWidth(20 * Utf16Units(name.GetString()) + 20);
}

void TitleBar::FocusHead() {
  if (head_ != nullptr) head_->SetFocus();
}

// The button keeps its target page as user data. An empty page leaves the earlier target in place,
// so the button can be hidden and shown again without naming the page; false means there is no
// button.
bool TitleBar::ShowReturn(const CString& page, bool show) {
  if (return_ == nullptr) return false;
  if (!page.IsEmpty()) return_->SetUserData(page.GetString());
  return_->SetVisible(show);
  return true;
}

void TitleBar::ShowReturnToIdButton(bool show) {
  if (returnToId_ != nullptr) returnToId_->SetVisible(show);
}

void TitleBar::SetUploadIndicator(bool visible, const CString& tooltip, bool online) {
  if (CControlUI* indicator = pm_.FindControl("HrAudioUpload")) indicator->SetVisible(visible);
  if (CControlUI* button = pm_.FindControl("BtnAudioUpload")) button->SetToolTip(tooltip.GetString());
  // Once hidden, the parts inside need no update. While it is visible, either the animation
  // (online) or the label (offline) shows, never both.
  if (!visible) return;
  if (CControlUI* animation = pm_.FindControl("GifAudioUpload")) animation->SetVisible(online);
  if (CControlUI* label = pm_.FindControl("LbAudioUpload")) label->SetVisible(!online);
}

// Reuses the menu window while it exists, refreshing it first, and otherwise makes one. It is kept
// only after its window has been created, so a failed attempt leaves nothing behind and the next
// click tries again.
void TitleBar::ShowDropDownMenu(HWND main) {
  CControlUI* button = pm_.FindControl("Main_DropmenuBtn");
  if (button == nullptr) return;
  IDropDownMenuView* view = nullptr;
  if (CWindowWnd* menu = menu_.Get()) {
    view = ViewOf(menu);
    if (view != nullptr) view->Refresh();
  } else {
    // None yet (or its window is gone, and the object with it): a new one.
    menu_.Forget();
    MadeFrame made = makers_.Make("CDropDownMenu", FrameArgs());
    view = ViewOf(made.window);
    if (view == nullptr) {
      // No window has been created yet, so no final message will free the object and it is deleted
      // by hand.
      delete made.window;
      return;
    }
    // A window that failed on the way has taken its object with it (its final message).
    HWND hwnd = made.window->Create(main, "", WS_POPUP, 0);
    if (hwnd == nullptr) return;
    menu_.Keep(made.window, hwnd);
  }
  if (view != nullptr) view->ShowUnder(main, button->GetPos());
}

void TitleBar::RefreshMail() {
  // A special session only has its phone entry hidden; the mail button is left untouched.
  if (session_.Get().special) {
    if (CControlUI* phone = pm_.FindControl("ChangePhoneLayout")) phone->SetVisible(false);
    return;
  }
  CControlUI* mail = pm_.FindControl("Main_Mail");
  if (mail == nullptr) return;
  if (session_.Account().Mail.IsEmpty()) {
    mail->SetToolTip("未绑定安全邮箱，点击绑定");
    mail->SetAttribute("bkimage", "NewMain\\Icon_Mail_Gray.png");
  } else {
    mail->SetToolTip("已绑定安全邮箱，点击修改");
    mail->SetAttribute("bkimage", "NewMain\\Icon_Mail.png");
  }
}

void TitleBar::ShowTrackOption(int value) {
  if (CControlUI* track = pm_.FindControl("Track")) track->SetVisible(value == 1);
}

// ---- badges --------------------------------------------------------------------------------------

void TitleBar::ShowHomeworkDot(LPARAM shown) {
  // Values other than 0 and 1 leave the dot as it is.
  if (homeworkDot_ != nullptr && (shown == 0 || shown == 1)) homeworkDot_->SetVisible(shown == 1);
}

void TitleBar::ShowHomeworkDotByCount(int homeworkToDo) {
  if (homeworkDot_ != nullptr) homeworkDot_->SetVisible(homeworkToDo >= 1);
}

// One control serves as number badge and as plain dot, so each form sets image, text and size
// anew. New homework goes first: 5 shows "5" at width 17, 42 shows "42" at width 26, and 120 shows
// the third image without a number. With no new homework, a positive secondCount gives an empty 10
// x 10 dot. Without a class name the badge is hidden whatever the counts.
void TitleBar::ShowHomeworkBadge(int newCount, int secondCount) {
  CControlUI* badge = homeworkDot_;
  if (badge == nullptr) return;
  // A control without mouse input is passed over by DuiLib's hit test, so clicks on the badge
  // reach what lies under it.
  badge->SetMouseEnabled(false);
  const bool hasClass = !rows_.GetCurrentUserInfo().ClassName.IsEmpty();
  if (hasClass && newCount > 0) {
    if (newCount <= 9) {
      badge->SetBkImage("NewMain\\Icon_RedPoint.png");
      badge->SetText(std::to_string(newCount).c_str());
      badge->SetFixedWidth(17);
    } else if (newCount <= 99) {
      badge->SetBkImage("NewMain\\Icon_RedPoint_Big.png");
      badge->SetText(std::to_string(newCount).c_str());
      badge->SetFixedWidth(26);
    } else {
      badge->SetBkImage("NewMain\\Icon_RedPoint_Other.png");
      badge->SetText("");
      badge->SetFixedWidth(26);
    }
    badge->SetFixedHeight(17);
    badge->SetVisible(true);
  } else if (!hasClass || secondCount <= 0) {
    badge->SetVisible(false);
  } else {
    badge->SetBkImage("NewMain\\Icon_RedPoint.png");
    badge->SetText("");
    badge->SetFixedWidth(10);
    badge->SetFixedHeight(10);
    badge->SetVisible(true);
  }
  badge->Invalidate();
}

void TitleBar::ShowMessageDot(int unread) {
  // Looked up on each call, so unlike the homework dot it does not depend on Bind having run.
  if (CControlUI* dot = pm_.FindControl("Main_Message_Dot")) dot->SetVisible(unread >= 1);
}

void TitleBar::ShowUpdateDot(bool shown) {
  if (CControlUI* dot = pm_.FindControl("RedDot_DropmenuBtn")) dot->SetVisible(shown);
}
