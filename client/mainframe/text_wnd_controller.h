#pragma once
// CTextWndController: the "Text" page, the textbook's read-aloud texts of the chosen column in
// "Text_List", one row per unit when every unit has a name, else one row per text. A row's work
// button asks the main window to open it (1301).
#include <map>

#include "client/mainframe/unit_list_controller.h"

class ControllerMakers;

class ResourceRows;

class CTextWndController : public CUnitListController {
 public:
  // The run's resource rows (the active item's resource; they outlive the page).
  CTextWndController(DuiLib::CPaintManagerUI* paintManager, const ResourceRows& rows);
  ~CTextWndController() override;

  // 1 while the list shows units, 0 while it shows texts.
  int ShowsUnits() const { return m_units; }

 private:
  void OnClick(const CString& suffix, int number) override;
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& column) override;

  int m_units = 0;
  std::map<CString, CString> m_map;
  const ResourceRows& m_rows;
};

void RegisterTextController(ControllerMakers& makers);
