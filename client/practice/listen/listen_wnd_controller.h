#pragma once
// CListenWndController: the main window's page controller of the listening tab (module type 5).
// A column chosen in "Listen_SortListItemCtrl" fills "Listen_List" with the column's listening
// units; a unit's "WorkItem" asks the main window for the unit's paper list (1211, the unit's
// paper publish number).
#include <map>

#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class ResourceRows;

class CListenWndController : public CWndController {
 public:
  // The run's resource rows (the active item's resource; they outlive the page).
  CListenWndController(DuiLib::CPaintManagerUI* paintManager, const ResourceRows& rows);
  ~CListenWndController() override;
  // Registers the controller class "CListenWndController".
  static void RegisterMaker(ControllerMakers& makers);

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

 private:
  void FillList(DuiLib::CPaintManagerUI* pm, const CString& column);

  DuiLib::CControlUI* m_sortList = nullptr;
  std::map<CString, CString> m_kept;
  const ResourceRows& m_rows;
};
