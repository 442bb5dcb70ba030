#pragma once
// WrongbookBadges: the wrong-answer book's two marks on the main window's tab: the "new" marker
// ("Wrongbook_New", shown until the student has opened the book once: UIConfig/WrongbookNew "1")
// and the count of mistakes ("Wrongbook_Dot", 1268: a red point with the count up to 99, a
// bigger one beyond; hidden while the marker shows or without mistakes).
#include <atomic>

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

class WrongbookBadges {
 public:
  // The run's count of mistakes still to correct (RunState::mistakesToCorrect), which outlives the
  // marks.
  explicit WrongbookBadges(const std::atomic<int>& mistakesToCorrect) : mistakesToCorrect_(mistakesToCorrect) {}
  // The two controls of the main layout (window initialisation); neither takes the mouse.
  void Bind(DuiLib::CPaintManagerUI& pm);
  // The marker by the stored setting; true when it shows.
  bool RefreshNew();
  // 1268: the marker, then the count by the run's count of mistakes to correct.
  void Refresh();
  // The book was opened: a marker that shows is hidden and never shown again.
  void MarkOpened();

 private:
  DuiLib::CControlUI* new_ = nullptr;
  DuiLib::CControlUI* dot_ = nullptr;
  const std::atomic<int>& mistakesToCorrect_;
};
