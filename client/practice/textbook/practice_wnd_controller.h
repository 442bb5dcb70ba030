#pragma once
// CPracticeWndController: the main window's page controller of synchronised practice. A book
// chosen on the module page fills "Practice_List" with its units, or with its papers when any unit
// has no usable name; a unit row asks the main window for the unit's list window (1262), a paper
// row for the paper (1261).
#include "client/mainframe/wnd_controller.h"

class CPracticeWndController : public CWndController {
 public:
  explicit CPracticeWndController(DuiLib::CPaintManagerUI* paintManager);
  ~CPracticeWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  // 1 while the list shows units, 0 while it shows papers.
  int UnitsMode() const { return m_units; }

 private:
  void OnClick(const CString& suffix, int number);
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& book);

  DuiLib::CControlUI* m_sortList = nullptr;
  int m_units = 1;
};

void RegisterPracticeController();
