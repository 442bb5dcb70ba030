#pragma once
// TitleBar: the main window's title bar and what shows on it: the "me" head and the nickname, the
// "Return" button and the district page's return to the identity page, the upload indicator, the
// drop-down menu (made on first use and kept), the mail icon, the "Track" option, and the badges
// of the homework tab, the messages and the update.
#include "client/mainframe/kept_window.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib
class FrameMakers;
class ResourceRows;
class SignedInSessionRecord;

class TitleBar {
 public:
  // The main window's paint manager and the run's signed-in session (both outlive the part).
  // The run's resource rows (the active item's class) and its registry of frame makers, from
  // which the menu is made (they outlive the part too).
  TitleBar(DuiLib::CPaintManagerUI& pm, const SignedInSessionRecord& session, const ResourceRows& rows,
           const FrameMakers& makers)
      : pm_(pm), session_(session), rows_(rows), makers_(makers) {}
  ~TitleBar() { CloseMenu(); }
  TitleBar(const TitleBar&) = delete;
  TitleBar& operator=(const TitleBar&) = delete;

  // The title bar's controls of the main layout (window initialisation, before the identity and
  // district pages are built).
  void Bind();
  // The district page's "BtnReturnToID" (once that page is built).
  void BindReturnToId();

  // The nickname: the active user's display name; with fit, its width follows the name (1136).
  void ShowNickName(bool fit);
  // The "me" head takes the focus (a click anywhere in the window).
  void FocusHead();
  // "Return" shown or hidden, with the page it returns to when one is named; false without the
  // button.
  bool ShowReturn(const CString& page, bool show);
  void ShowReturnToIdButton(bool show);
  // The upload indicator: "HrAudioUpload" shown or hidden, "BtnAudioUpload" carries the tooltip,
  // the animation "GifAudioUpload" (online) or the label "LbAudioUpload" (offline).
  void SetUploadIndicator(bool visible, const CString& tooltip, bool online);
  // "Main_DropmenuBtn": the menu made on first use and kept (owned by the main window), refreshed
  // on later clicks, shown 64 pixels left of the button and 5 below it; nothing without the
  // button.
  void ShowDropDownMenu(HWND main);
  // A menu window still there is destroyed (its final message deletes the object; it normally
  // went with the main window's, which owns it); the menu is forgotten.
  void CloseMenu();
  // The mail icon by the active user's bound address; a special account hides the phone change.
  void RefreshMail();
  // "Track" shown for 1, hidden otherwise.
  void ShowTrackOption(int value);

  // ---- badges ----------------------------------------------------------------------------------
  // 1144: the homework dot shown (1) or hidden (0); other values leave it.
  void ShowHomeworkDot(LPARAM shown);
  // The homework dot by the run's count of homework to do (the homework tab opens).
  void ShowHomeworkDotByCount(int homeworkToDo);
  // 1154: the homework badge by the homework-list loader's counts (new homework, the second
  // count): the count up to 99, a bigger mark beyond, a small point for the second count alone;
  // hidden without a class.
  void ShowHomeworkBadge(int newCount, int secondCount);
  // 1248: the messages' dot for the unread count.
  void ShowMessageDot(int unread);
  // 1161: the drop-down menu button's update dot.
  void ShowUpdateDot(bool shown);

 private:
  DuiLib::CPaintManagerUI& pm_;
  const SignedInSessionRecord& session_;
  const ResourceRows& rows_;
  const FrameMakers& makers_;
  DuiLib::CControlUI* return_ = nullptr;
  DuiLib::CControlUI* head_ = nullptr;
  DuiLib::CControlUI* nickName_ = nullptr;
  DuiLib::CControlUI* homeworkDot_ = nullptr;
  DuiLib::CControlUI* returnToId_ = nullptr;
  // The drop-down menu (none until the first click).
  KeptWindow menu_;
};
