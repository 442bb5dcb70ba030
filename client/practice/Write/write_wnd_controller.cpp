/*
 * Drives the read-write tab of the main window: a selected column fills the paper list from the
 * local table, and a click on a row loads that exam through WriteUtil. RegisterWriteController
 * connects the class to the controller factory and gives the main window its score refresh, both
 * working on the same shared record.
 */
#include "client/practice/Write/write_wnd_controller.h"

#include <vector>

#include "client/db/resource_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/practice/Write/write_util.h"

using namespace DuiLib;

CWriteWndController::CWriteWndController(CPaintManagerUI* paintManager, const CString& moduleType,
                                         const WindowOpeners& openers, const JobServices::Requests& requests,
                                         WriteSharedData& shared)
    : m_moduleType(moduleType), m_openers(openers), m_requests(requests), m_shared(shared) {
  m_pPaintManager = paintManager;
}

CWriteWndController::~CWriteWndController() { m_rowTemplate = nullptr; }

void CWriteWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "windowinit") return;
  if (msg.sType == "click") {
    OnWorkItemClick(suffix, number, msg);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "no_col_init") {
    // The sender's own paint manager is preferred and the controller's is the fallback; the empty
    // column lists the papers of all columns.
    FillPaperList(msg.pSender != nullptr && msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager()
                                                                                  : m_pPaintManager,
                  CString());
  }
}

void CWriteWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  FillPaperList(msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager() : m_pPaintManager,
                CString(msg.pSender->GetText().c_str()));
}

void CWriteWndController::OnWorkItemClick(const CString& suffix, int number, TNotifyUI&) {
  if (suffix != "WorkItem") return;
  // A row numbered 57 gives the id "57". The local copy keeps the id fixed during the load, even
  // if m_text2 is set again meanwhile.
  m_text2.Format("%d", number);
  const CString paperId = m_text2;
  WriteUtil::LoadWriteExam(m_openers, m_moduleType, paperId, CString(), paperId, m_requests, m_shared);
}

void CWriteWndController::FillPaperList(CPaintManagerUI* pm, const CString& column) {
  if (pm == nullptr) return;
  // A lookup that finds nothing leaves the pointer null, so the next fill tries again.
  if (m_rowTemplate == nullptr) m_rowTemplate = pm->FindControl("Write_SortListItemCtrl");
  CControlUI* found = pm->FindControl("Write_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  // Emptied before the query, so a column without papers shows an empty list instead of the
  // previous column's rows.
  list->RemoveAll();
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getWriteStructRows(rows, m_moduleType, column);
  FillSortList(rows, list);
}

void RegisterWriteController(ControllerMakers& makers, MainFrameFeeds& feeds, const WindowOpeners& openers,
                             const JobServices::Requests& requests, WriteSharedData& shared) {
  makers.Register<CWriteWndController>("CWriteWndController", [&shared](const ControllerInputs& in) {
    // Without services the controller gets default request services, because the constructor needs
    // an object to copy.
    return new CWriteWndController(in.paintManager, in.typeText, in.openers,
                                   in.services != nullptr ? in.services->requests : JobServices::Requests(), shared);
  });
  // The code is dropped here: ReloadExamScores itself asks for the selection window when it
  // succeeds.
  feeds.reloadExamScores = [&openers, &requests, &shared](const CString& examId) {
    WriteUtil::ReloadExamScores(openers, examId, requests, shared);
  };
}
