#pragma once
// CTextWndController: the "Text" page, the textbook's read-aloud texts of the chosen column in
// "Text_List", one row per unit when every unit has a name, else one row per text. A row's work
// button asks the main window to open it (1301).
#include <map>

#include "client/mainframe/wnd_controller.h"

class CTextWndController : public CWndController {
 public:
  explicit CTextWndController(DuiLib::CPaintManagerUI* paintManager);
  ~CTextWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  // 1 while the list shows units, 0 while it shows texts.
  int ShowsUnits() const { return m_units; }

 private:
  void OnClick(const CString& suffix, int number);
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& column);

  DuiLib::CControlUI* m_sortList = nullptr;
  int m_units = 0;
  std::map<CString, CString> m_map;
};

void RegisterTextController();
