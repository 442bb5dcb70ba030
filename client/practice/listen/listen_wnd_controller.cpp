/*
 * Answers the notifications of the listening page: a click on a unit posts a request for its
 * papers, and a chosen column rebuilds the unit list. Both list handlers end in FillList, which
 * takes the column from the sender's text and reads the units of the current user's resource.
 */
#include "client/practice/listen/listen_wnd_controller.h"

#include <memory>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"

using namespace DuiLib;

CListenWndController::CListenWndController(CPaintManagerUI* paintManager, const ResourceRows& rows)
    : m_rows(rows) {
  m_pPaintManager = paintManager;
  m_pageKind = 5;
}

CListenWndController::~CListenWndController() {
  m_sortList = nullptr;
  m_kept.clear();
}

void CListenWndController::RegisterMaker(ControllerMakers& makers) {
  makers.Register<CListenWndController>("CListenWndController", [](const ControllerInputs& in) {
    return new CListenWndController(in.paintManager, ResourceRows::Of(in.services));
  });
}

void CListenWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (suffix != "WorkItem") return;
    auto request = std::make_unique<MainWndMsgParam>();
    // The control's number travels as decimal text, so 1203 becomes "1203".
    request->id.Format("%d", number);
    request->name.Empty();
    request->modal = true;
    PostPageRequest(FrameOpeners().MainWindow(), WM_OPEN_LISTEN_LIST, std::move(request));
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnListItemSelect(suffix, number, msg);
  }
}

void CListenWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  // The base class handles the selection even when the message has no sender; only the refill is
  // skipped then.
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CListenWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // A sender without a manager falls back to the page's own.
  FillList(msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager() : m_pPaintManager,
           CString(msg.pSender->GetText().c_str()));
}

void CListenWndController::FillList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  // Looked up until it is found once, then kept for later fills.
  if (m_sortList == nullptr) m_sortList = pm->FindControl("Listen_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Listen_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  // Old rows go only after the list is known to exist; units of the previous column would
  // otherwise stay above the new ones.
  list->RemoveAll();
  std::vector<ResourceDetailRow*> units;
  CResourceDetailTable::getUnits(m_rows.GetCurrentUserInfo().ResID, "5", column, units);
  FillSortList(units, list);
}
