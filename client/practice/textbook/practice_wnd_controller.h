#pragma once
// CPracticeWndController: the main window's page controller of synchronised practice. A book
// chosen on the module page fills "Practice_List" with its units, or with its papers when any unit
// has no usable name; a unit row asks the main window for the unit's list window (1262), a paper
// row for the paper (1261).
#include "client/mainframe/unit_list_controller.h"

class ControllerMakers;

class ResourceRows;

class CPracticeWndController : public CUnitListController {
 public:
  // The run's resource rows (the active item's resource; they outlive the page).
  CPracticeWndController(DuiLib::CPaintManagerUI* paintManager, const ResourceRows& rows);
  ~CPracticeWndController() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // 1 while the list shows units, 0 while it shows papers.
  int UnitsMode() const { return m_units; }

 private:
  void OnClick(const CString& suffix, int number) override;
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& book) override;

  int m_units = 1;
  const ResourceRows& m_rows;
};

void RegisterPracticeController(ControllerMakers& makers);
