/*
 * Feeds the word tab's "Word_List" from page notifications. Notify sorts them by type, and the
 * selection, click and page-start paths each collect heap-allocated rows into a local vector and
 * end in FillList, which takes the rows over whether or not the list exists. A click on a unit's
 * work button bypasses the list and goes to the shared handler.
 */
#include "client/practice/Word/word_wnd_controller.h"

#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/word_struct_table.h"
#include "client/mainframe/controller_factory.h"
#include "client/practice/Word/word_handlers.h"

using namespace DuiLib;

CWordWndController::CWordWndController(CPaintManagerUI* paintManager, WordListStore& list,
                                       const WindowOpeners& openers, const JobServices::Requests& requests,
                                       const ResourceRows& rows)
    : m_share(std::make_shared<CWordShareHandler>(list, openers, requests)), m_rows(rows) {
  // Inherited member, so it can only be set in the body, not in the initialiser list.
  m_pPaintManager = paintManager;
}

CWordWndController::~CWordWndController() = default;

void CWordWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    if (suffix == "WorkItem") m_share->OpenWordList(number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "no_col_init") {
    std::vector<ResourceDetailRow*> rows;
    // The sender's user data picks the row type and the empty third argument names no column.
    // Without a sender the type is empty and the page's own manager is searched.
    const CString type = msg.pSender != nullptr ? CString(msg.pSender->GetUserData().c_str()) : CString();
    CResourceDetailTable::getRows(m_rows.GetCurrentUserInfo().ResID, type, "", rows);
    FillList(msg.pSender != nullptr ? msg.pSender->GetManager() : m_pPaintManager, rows);
  }
}

void CWordWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  // The base runs before the null check, so its bookkeeping happens even for a message without a
  // sender.
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  std::vector<ResourceDetailRow*> rows;
  for (const WordStructRow& unit : CWordStructTable::getRows(CString(msg.pSender->GetText().c_str()))) {
    rows.push_back(CResourceDetailTable::rowFromWordStruct(unit));
  }
  FillList(msg.pSender->GetManager(), rows);
}

void CWordWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getRows(m_rows.GetCurrentUserInfo().ResID, "1", CString(msg.pSender->GetText().c_str()),
                                rows);
  FillList(msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager() : m_pPaintManager, rows);
}

// Each caller gives up its rows here. When the manager or the "Word_List" container is missing
// they are deleted on the spot; otherwise the old items are removed first, so the new rows replace
// them instead of being appended.
void CWordWndController::FillList(CPaintManagerUI* pm, std::vector<ResourceDetailRow*>& rows) {
  CControlUI* found = pm != nullptr ? pm->FindControl("Word_List") : nullptr;
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) {
    for (ResourceDetailRow* row : rows) delete row;
    rows.clear();
    return;
  }
  list->RemoveAll();
  FillSortList(rows, list);
}

void RegisterWordController(ControllerMakers& makers, WordListStore& list) {
  // The list is captured by reference, so it must outlive the makers as well as the controllers.
  makers.Register<CWordWndController>("CWordWndController", [&list](const ControllerInputs& in) {
    return new CWordWndController(in.paintManager, list, in.openers,
                                  in.services != nullptr ? in.services->requests : JobServices::Requests(),
                                  ResourceRows::Of(in.services));
  });
}
