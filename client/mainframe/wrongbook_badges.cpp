// The wrong-answer book's marks on the main window's tab.
#include "client/mainframe/wrongbook_badges.h"

#include "client/db/user_tables.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"

using namespace DuiLib;

// A control the layout lacks stays null, and the other methods test each pointer before use, so
// either mark can be missing.
void WrongbookBadges::Bind(CPaintManagerUI& pm) {
  new_ = pm.FindControl("Wrongbook_New");
  dot_ = pm.FindControl("Wrongbook_Dot");
  if (dot_ != nullptr) dot_->SetMouseEnabled(false);
  if (new_ != nullptr) new_->SetMouseEnabled(false);
}

// A stored value other than "1", an empty one included, counts as not yet opened. The answer
// follows the setting alone, so it can be true even without the marker control.
bool WrongbookBadges::RefreshNew() {
  CString value;
  CConfigTable::GetValue("UIConfig", "WrongbookNew", value);
  const bool show = value != "1";
  if (new_ != nullptr) new_->SetVisible(show);
  return show;
}

void WrongbookBadges::Refresh() {
  // Read once, so that the image, the width and the text below come from the same number even if
  // the count changes meanwhile.
  const int count = mistakesToCorrect_.load();
  if (count <= 0) {
    if (dot_ != nullptr) dot_->SetVisible(false);
  } else if (!RefreshNew() && dot_ != nullptr) {
    CString text;
    if (count <= 9) {
      dot_->SetAttribute("bkimage", "NewMain\\Icon_RedPoint.png");
      text.Format("%d", count);
      dot_->SetFixedWidth(17);
    } else if (count <= 99) {
      dot_->SetAttribute("bkimage", "NewMain\\Icon_RedPoint_Big.png");
      text.Format("%d", count);
      dot_->SetFixedWidth(26);
    } else {
      // The text stays empty here: 9 gives "9" at width 17, 10 gives "10" at width 26, and 100
      // shows the image alone at width 26.
      dot_->SetAttribute("bkimage", "NewMain\\Icon_RedPoint_Other.png");
      dot_->SetFixedWidth(26);
    }
    dot_->SetFixedHeight(17);
    dot_->SetText(text.GetString());
    dot_->SetVisible(true);
  }
  if (dot_ != nullptr) dot_->NeedParentUpdate();
}

void WrongbookBadges::MarkOpened() {
  if (new_ != nullptr && new_->IsVisible()) {
    new_->SetVisible(false);
    // Written only while the marker shows, so later openings store nothing. From here on
    // RefreshNew answers false and Refresh goes on to the count.
    CConfigTable::SetValueNow("UIConfig", "WrongbookNew", "1");
  }
}
