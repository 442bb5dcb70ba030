#include "client/mainframe/text_wnd_controller.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/user_util.h"
#include "client/mainframe/controller_factory.h"
#include "platform/win/window.h"

using namespace DuiLib;

CTextWndController::CTextWndController(CPaintManagerUI* paintManager) {
  m_pPaintManager = paintManager;
  m_pageKind = 11;
}

CTextWndController::~CTextWndController() { m_sortList = nullptr; }

void CTextWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnClick(suffix, number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  }
}

void CTextWndController::OnClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  auto param = std::make_unique<MainWndMsgParam>();
  param->id.Format("%d", number);
  param->recreate = true;
  msgpayload::PostToMain<WM_OPEN_TEXT_LIST>(std::move(param));
}

void CTextWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CTextWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  FillList(m_pPaintManager, CString(msg.pSender->GetText().c_str()));
}

void CTextWndController::FillList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  if (m_sortList == nullptr) m_sortList = pm->FindControl("Text_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Text_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  list->RemoveAll();
  const CString resId = CUserUtil::GetCurrentUserInfo().ResID;
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getUnitNames(resId, column, rows);
  m_units = 1;
  bool unnamed = false;
  for (const ResourceDetailRow* row : rows) unnamed |= row->UnitName.IsEmpty() || row->UnitName == "\n";
  if (unnamed) {
    for (ResourceDetailRow* row : rows) delete row;
    rows.clear();
    CResourceDetailTable::getRows(resId, "4", column, rows);
    m_units = 0;
  } else {
    for (ResourceDetailRow* row : rows) row->PaperName = row->UnitName;  // a unit row shows its unit
  }
  FillSortList(rows, list);
}

void RegisterTextController() {
  ControllerMakers::Register<CTextWndController>(
      "CTextWndController", [](const ControllerInputs& in) { return new CTextWndController(in.paintManager); });
}

namespace {
const bool kRegistered = [] {
  RegisterTextController();
  return true;
}();
}  // namespace
