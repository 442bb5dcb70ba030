#pragma once
// HoverPopups: what the main layout shows while the pointer is over one of its hover controls
// ("mouseenter" / "mouseleave" by sender name): the homework remark window (kept while open and
// reused; closed on leave, and a closing one is not reused), the district chooser placed under
// its button, the account card, the student-information edit button and the homework row's
// highlight.
#include "client/core/window_openers_front.h"
#include "client/mainframe/kept_window.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class HoverPopups {
 public:
  // The main window's paint manager and its district window (both outlive the part) and the
  // openers of the remark window and the account card.
  HoverPopups(DuiLib::CPaintManagerUI& pm, const KeptWindow& district, const WindowOpeners& openers)
      : pm_(pm), district_(district), openers_(openers) {}

  void Enter(DuiLib::TNotifyUI& msg);
  void Leave(DuiLib::TNotifyUI& msg);
  // A click anywhere in the main window hides the account card.
  void HideCard();

 private:
  HWND Main() const;

  DuiLib::CPaintManagerUI& pm_;
  const KeptWindow& district_;
  const WindowOpeners openers_;
  KeptWindow remark_;  // the remark window deletes itself when closed
  HWND card_ = nullptr;
};
