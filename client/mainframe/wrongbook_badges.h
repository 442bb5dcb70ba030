#pragma once
// WrongbookBadges: the wrong-answer book's two marks on the main window's tab: the "new" marker
// ("Wrongbook_New", shown until the student has opened the book once: UIConfig/WrongbookNew "1")
// and the count of mistakes ("Wrongbook_Dot", 1268: a red point with the count up to 99, a
// bigger one beyond; hidden while the marker shows or without mistakes).
namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

class WrongbookBadges {
 public:
  // The two controls of the main layout (window initialisation); neither takes the mouse.
  void Bind(DuiLib::CPaintManagerUI& pm);
  // The marker by the stored setting; true when it shows.
  bool RefreshNew();
  // 1268: the marker, then the count by VekGlobal::mistakesToCorrect.
  void Refresh();
  // The book was opened: a marker that shows is hidden and never shown again.
  void MarkOpened();

 private:
  DuiLib::CControlUI* new_ = nullptr;
  DuiLib::CControlUI* dot_ = nullptr;
};
