#include "client/practice/textbook/practice_wnd_controller.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/user_util.h"
#include "client/mainframe/controller_factory.h"
#include "platform/win/window.h"

using namespace DuiLib;

CPracticeWndController::CPracticeWndController(CPaintManagerUI* paintManager) {
  m_pPaintManager = paintManager;
  m_pageKind = 2;
}

CPracticeWndController::~CPracticeWndController() { m_sortList = nullptr; }

void CPracticeWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(suffix, number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  }
}

LRESULT CPracticeWndController::HandleMessage(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

void CPracticeWndController::OnClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  auto param = std::make_unique<MainWndMsgParam>();
  param->id.Format("%d", number);
  param->recreate = true;
  UINT message = WM_OPEN_PRACTICE_ITEM;
  if (m_units == 1) {
    message = WM_OPEN_PRACTICE_LIST;
    param->text3.Empty();
  }
  msgpayload::PostToMain(message, std::move(param));
}

void CPracticeWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CPracticeWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  FillList(m_pPaintManager, CString(msg.pSender->GetText().c_str()));
}

void CPracticeWndController::FillList(CPaintManagerUI* pm, const CString& book) {
  if (pm == nullptr) return;
  if (m_sortList == nullptr) m_sortList = pm->FindControl("Practice_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Practice_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  list->RemoveAll();
  const CString resId = CUserUtil::GetCurrentUserInfo().ResID;
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getUnits(resId, "4", book, rows);
  m_units = 1;
  bool unnamed = false;
  for (const ResourceDetailRow* row : rows) unnamed |= row->UnitName.IsEmpty() || row->UnitName == "\n";
  if (unnamed) {
    for (ResourceDetailRow* row : rows) delete row;
    rows.clear();
    CResourceDetailTable::getRows(resId, "4", book, rows);
    m_units = 0;
  }
  FillSortList(rows, list);
}

void RegisterPracticeController() {
  ControllerMakers::Register<CPracticeWndController>("CPracticeWndController", [](const ControllerInputs& in) {
    return new CPracticeWndController(in.paintManager);
  });
}
