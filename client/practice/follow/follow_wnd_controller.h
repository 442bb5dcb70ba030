#pragma once
// CFollowWndController: the main window's page controller of the follow-reading tab ("Follow",
// made by the controller factory). A column chosen on the module page fills "Follow_List" with
// the units of the student's book in that column (one "layout\SortListItem.xml" row each, with
// stars, percent and lock); a unit's "WorkItem" asks the main window for the unit list (1203)
// with the unit's first paper as its key, the window opening where the main window stands.
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class ResourceRows;

class CFollowWndController : public CWndController {
 public:
  // The run's resource rows (the active item's resource; they outlive the page).
  CFollowWndController(DuiLib::CPaintManagerUI* paintManager, const ResourceRows& rows);
  ~CFollowWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

  // Registers the controller class with the controller factory.
  static void Register(ControllerMakers& makers);

 private:
  void OnWorkItemClick(const CString& suffix, int number);
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& column);

  DuiLib::CControlUI* m_sortListItem = nullptr;  // the page's template row, looked up once
  const ResourceRows& m_rows;
};
