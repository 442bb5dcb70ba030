#pragma once
// CUnitListController: the base of the page controllers whose page lists a column's units (or,
// when a unit has no usable name, the column's papers) in a sorted list: the text page and the
// synchronised practice page. A click goes to the page's OnClick, a chosen or clicked list item
// (the column or book) refills the list through the page's FillList; the page finds its list
// with ClearedList and its rows with UnitsOrPapers.
#include <vector>

#include "client/mainframe/wnd_controller.h"

struct ResourceDetailRow;

class CUnitListController : public CWndController {
 public:
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemSelect(const CString& text, int number, DuiLib::TNotifyUI& msg) override;
  void OnListItemClick(const CString& text, int number, DuiLib::TNotifyUI& msg) override;

 protected:
  // A row's click ("click" notifications).
  virtual void OnClick(const CString& suffix, int number) = 0;
  // Fills the page's list for the chosen column or book.
  virtual void FillList(DuiLib::CPaintManagerUI* pm, const CString& column) = 0;

  // The page's list container emptied (the sort list found once), or null when it has none.
  DuiLib::CContainerUI* ClearedList(DuiLib::CPaintManagerUI* pm, const char* sortListName, const char* listName);
  // Keeps the units of the rows when each has a name (true); otherwise the rows become the type-"4"
  // papers of the column in the resource (false).
  static bool UnitsOrPapers(const CString& resId, const CString& column, std::vector<ResourceDetailRow*>& rows);

  DuiLib::CControlUI* m_sortList = nullptr;
};
