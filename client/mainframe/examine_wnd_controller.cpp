/*
 * Shows the papers of one resource and type in "Examine_List" and opens the one that is clicked.
 * Notify sorts the page's events: a click goes to the examine handler, while a column selection or
 * "no_col_init" ends in FillList, which reads the rows afresh from the resource table. The
 * resource and type are fixed at construction; only the column changes between fills.
 */
#include "client/mainframe/examine_wnd_controller.h"

#include "client/core/study_context.h"
#include "client/db/resource_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/examine_handler.h"

using namespace DuiLib;

// The study context is read once and not kept, so a resource chosen later does not reach this
// page; it needs a new controller.
CExamineWndController::CExamineWndController(CPaintManagerUI* paintManager, const CString& type,
                                             const CStudyContext& study,
                                             const WindowOpeners& openers)
    : m_type(type), m_examineHandler(std::make_shared<CExamineHandler>(openers)) {
  m_pPaintManager = paintManager;
  m_pageKind = 4;
  m_text1 = study.GetCurrentValue();
}

CExamineWndController::~CExamineWndController() { m_sortList = nullptr; }

void CExamineWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "windowinit") return;
  if (msg.sType == "click") {
    OnClick(suffix, number);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "no_col_init") {
    ShowColumnlessList(msg.pSender != nullptr ? msg.pSender->GetManager() : m_pPaintManager);
  }
}

// The number is the paper's id: 1203 opens paper "1203". The host text is passed on empty.
void CExamineWndController::OnClick(const CString& suffix, int number) {
  if (suffix != "WorkItem") return;
  CString paper;
  paper.Format("%d", number);
  m_examineHandler->OpenPaper(paper, "");
}

void CExamineWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  // The text of the selected control is itself the column that filters the rows.
  FillList(msg.pSender->GetManager(), CString(msg.pSender->GetText().c_str()));
}

void CExamineWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // A sender not yet tied to a manager falls back to the page's own; FillList does nothing if that
  // is null too.
  FillList(msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager() : m_pPaintManager,
           CString(msg.pSender->GetText().c_str()));
}

void CExamineWndController::ShowColumnlessList(CPaintManagerUI* pm) { FillList(pm, CString()); }

void CExamineWndController::FillList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  if (m_sortList == nullptr) m_sortList = pm->FindControl("Examine_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Examine_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  // Cleared before the query, so a column without rows leaves an empty list rather than the
  // previous column's papers.
  list->RemoveAll();
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getRows(m_text1, m_type, column, rows);
  FillSortList(rows, list);
}

void RegisterExamineController(ControllerMakers& makers) {
  makers.Register<CExamineWndController>("CExamineWndController", [](const ControllerInputs& in) {
    // Without a study context there is no resource to list, so Make returns null.
    return in.study != nullptr ? new CExamineWndController(in.paintManager, in.typeText, *in.study, in.openers) : nullptr;
  });
}

