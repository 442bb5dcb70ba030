/*
 * Turns page notifications into two actions: a click on a unit posts an open request to the main
 * window, and a chosen column refills the unit list. Notify sorts by event type, and both list
 * handlers end in FillList, which empties the container, queries the units of the current user's
 * resource and hands the rows to FillSortList. The template row is looked up on the first fill and
 * kept in m_sortListItem for later ones.
 */
#include "client/practice/follow/follow_wnd_controller.h"

#include <memory>

#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"

using namespace DuiLib;

CFollowWndController::CFollowWndController(CPaintManagerUI* paintManager, const ResourceRows& rows)
    : m_rows(rows) { m_pPaintManager = paintManager; }

CFollowWndController::~CFollowWndController() { m_sortListItem = nullptr; }

void CFollowWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnWorkItemClick(suffix, number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  }
}

void CFollowWndController::OnWorkItemClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  // The unit list opens where the main window stands.
  RECT rc{};
  // A null window or a failed GetWindowRect leaves the noted page rectangle as it was; the request
  // is posted either way.
  const HWND main = FrameOpeners().MainWindow();
  if (main != nullptr && ::GetWindowRect(main, &rc)) FrameOpeners().NotePageRect(rc);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id.Format("%d", number);
  PostPageRequest(main, WM_OPEN_FOLLOW_LIST, std::move(request));
}

void CFollowWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CFollowWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  FillList(m_pPaintManager, CString(msg.pSender->GetText().c_str()));
}

void CFollowWndController::FillList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  if (m_sortListItem == nullptr) m_sortListItem = pm->FindControl("Follow_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Follow_List");
  // GetInterface yields null for a control that is not a container, so a layout without a usable
  // list ends here before anything is queried.
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  // The old rows go before the query, so a column without units shows an empty list.
  list->RemoveAll();
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getUnits(m_rows.GetCurrentUserInfo().ResID, "9", column, rows);
  // A unit's score is the average of its texts' (the list rows paint the point).
  for (ResourceDetailRow* row : rows) row->Point = row->AvgPoint;
  FillSortList(rows, list);
}

void CFollowWndController::Register(ControllerMakers& makers) {
  makers.Register<CFollowWndController>("CFollowWndController", [](const ControllerInputs& in) {
    return new CFollowWndController(in.paintManager, ResourceRows::Of(in.services));
  });
}
