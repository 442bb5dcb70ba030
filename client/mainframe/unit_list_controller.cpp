#include "client/mainframe/unit_list_controller.h"

#include "client/db/resource_tables.h"

using namespace DuiLib;

void CUnitListController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(suffix, number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  }
}

void CUnitListController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CUnitListController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  FillList(m_pPaintManager, CString(msg.pSender->GetText().c_str()));
}

CContainerUI* CUnitListController::ClearedList(CPaintManagerUI* pm, const char* sortListName, const char* listName) {
  if (m_sortList == nullptr) m_sortList = pm->FindControl(sortListName);
  CControlUI* found = pm->FindControl(listName);
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list != nullptr) list->RemoveAll();
  return list;
}

bool CUnitListController::UnitsOrPapers(const CString& resId, const CString& column,
                                        std::vector<ResourceDetailRow*>& rows) {
  bool unnamed = false;
  for (const ResourceDetailRow* row : rows) unnamed |= row->UnitName.IsEmpty() || row->UnitName == "\n";
  if (!unnamed) return true;
  for (ResourceDetailRow* row : rows) delete row;
  rows.clear();
  CResourceDetailTable::getRows(resId, "4", column, rows);
  return false;
}
