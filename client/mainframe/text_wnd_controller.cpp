/*
 * Lists the units or texts of the current resource for one column and turns a click on a row's
 * work button into a posted request to open the text list. FillList decides on each fill whether
 * the rows stand for units or for texts, and ShowsUnits reports that choice until the next fill.
 */
#include "client/mainframe/text_wnd_controller.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "platform/win/window.h"

using namespace DuiLib;

// The two members set in the body belong to the base class, so they cannot stand in the
// initialiser list.
CTextWndController::CTextWndController(CPaintManagerUI* paintManager, const ResourceRows& rows) : m_rows(rows) {
  m_pPaintManager = paintManager;
  m_pageKind = 11;
}

CTextWndController::~CTextWndController() = default;

// The row's number becomes the decimal text id of the request, so 42 is sent as "42". Other
// controls are ignored.
void CTextWndController::OnClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  auto param = std::make_unique<MainWndMsgParam>();
  param->id.Format("%d", number);
  param->recreate = true;
  msgpayload::Post<WM_OPEN_TEXT_LIST>(FrameOpeners().MainWindow(), std::move(param));
}

void CTextWndController::FillList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  CContainerUI* list = ClearedList(pm, "Text_SortListItemCtrl", "Text_List");
  if (list == nullptr) return;
  const CString resId = m_rows.GetCurrentUserInfo().ResID;
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getUnitNames(resId, column, rows);
  m_units = UnitsOrPapers(resId, column, rows) ? 1 : 0;
  if (m_units == 1) {
    // Has to happen before FillSortList, which is handed these same rows.
    for (ResourceDetailRow* row : rows) row->PaperName = row->UnitName;  // a unit row shows its unit
  }
  FillSortList(rows, list);
}

void RegisterTextController(ControllerMakers& makers) {
  makers.Register<CTextWndController>(
      "CTextWndController", [](const ControllerInputs& in) {
        return new CTextWndController(in.paintManager, ResourceRows::Of(in.services));
      });
}
