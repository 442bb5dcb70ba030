/*
 * Filling the list and handling a click are tied together by m_units: the fill decides whether the
 * rows stand for units or papers, and a later click uses that to choose the message it posts. The
 * row's number travels as the request's id in both cases.
 */
#include "client/practice/textbook/practice_wnd_controller.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "platform/win/window.h"

using namespace DuiLib;

CPracticeWndController::CPracticeWndController(CPaintManagerUI* paintManager, const ResourceRows& rows)
    : m_rows(rows) {
  m_pPaintManager = paintManager;
  m_pageKind = 2;
}

CPracticeWndController::~CPracticeWndController() = default;

// Returns 0 for every message and leaves bHandled as the caller set it.
LRESULT CPracticeWndController::HandleMessage(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

void CPracticeWndController::OnClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  auto param = std::make_unique<MainWndMsgParam>();
  // The id is sent as decimal text, so row number 1203 becomes "1203".
  param->id.Format("%d", number);
  param->recreate = true;
  UINT message = WM_OPEN_PRACTICE_ITEM;
  if (m_units == 1) {
    message = WM_OPEN_PRACTICE_LIST;
    param->text3.Empty();
  }
  msgpayload::Post(FrameOpeners().MainWindow(), message, std::move(param));
}

void CPracticeWndController::FillList(CPaintManagerUI* pm, const CString& book) {
  if (pm == nullptr) return;
  CContainerUI* list = ClearedList(pm, "Practice_SortListItemCtrl", "Practice_List");
  // Without the list control the method stops here, and m_units keeps the mode of the previous
  // fill.
  if (list == nullptr) return;
  const CString resId = m_rows.GetCurrentUserInfo().ResID;
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getUnits(resId, "4", book, rows);
  // The mode is settled before the rows are shown, so that a click on them finds the matching
  // value.
  m_units = UnitsOrPapers(resId, book, rows) ? 1 : 0;
  FillSortList(rows, list);
}

void RegisterPracticeController(ControllerMakers& makers) {
  makers.Register<CPracticeWndController>("CPracticeWndController", [](const ControllerInputs& in) {
    return new CPracticeWndController(in.paintManager, ResourceRows::Of(in.services));
  });
}
