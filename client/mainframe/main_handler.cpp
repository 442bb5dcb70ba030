// The work-item click router of the main window.
#include "client/mainframe/main_handler.h"

#include <vector>

#include "client/core/choose_scores.h"
#include "client/core/frame_state.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/wnd_controller.h"
#include "client/mainframe/one_of.h"
#include "client/paper/paper_download_mgr.h"
#include "platform/dui/dui.h"
#include "platform/win/window.h"

namespace {

using mainframe::OneOf;

}  // namespace

// The lambdas keep a reference to the services but a copy of the openers, so the services must
// outlive the operations while the caller's openers object need not.
CMainHandler::Operations CMainHandler::RealOperations(const WindowOpeners& openers, const JobServices& services) {
  Operations ops;
  ops.acquire = [&services, openers](HWND owner, const CString& paperId, const CString& homeworkId) {
    // The manager's non-zero answer becomes true here, which is the answer OnWorkItemClick hands
    // back for a new-structure paper.
    return GetPaperDownloadMgr().Acquire(owner, paperId, 1, homeworkId, "", {}, services, openers) != 0;
  };
  ops.ensurePaperReady = [openers](HWND owner, const CString& paperId) {
    return openers.AskRetryDownload(owner, paperId.str());
  };
  ops.syncScore = [&services, openers](HWND owner, const CString& paperId, const CString& homeworkId) {
    return ChooseScores::SyncScore(owner, paperId, homeworkId, services, openers);
  };
  return ops;
}

CMainHandler::CMainHandler(HWND mainWindow, const WindowOpeners& openers, const JobServices& services)
    : CMainHandler(mainWindow, RealOperations(openers, services), openers, services) {}

CMainHandler::CMainHandler(HWND mainWindow, Operations ops, const WindowOpeners& openers,
                           const JobServices& services)
    : m_mainWnd(mainWindow),
      m_ops(std::move(ops)),
      m_openers(openers),
      m_accounts(services.accounts),
      m_tables(services.tables) {
  // An empty std::function throws when it is called, so each operation left unset is filled from
  // the real set before the first click can use it.
  Operations real = RealOperations(openers, services);
  if (!m_ops.acquire) m_ops.acquire = real.acquire;
  if (!m_ops.ensurePaperReady) m_ops.ensurePaperReady = real.ensurePaperReady;
  if (!m_ops.syncScore) m_ops.syncScore = real.syncScore;
}

bool CMainHandler::OnWorkItemClick(const CString& paperIdIn, const CString& module, const CString& homeworkId) {
  CString paperId = paperIdIn;
  // Selected before the early returns below, so that modules passed straight to the page also use
  // the ordinary score tables.
  m_tables.UseHomeworkTables(false);
  RECT rect{};
  if (m_mainWnd != nullptr && ::GetWindowRect(m_mainWnd, &rect)) m_openers.NotePageRect(rect);

  if (module == "Write" || module == "WriteExam") return true;
  // The column table can let a module through here whatever its name, as long as its first-level
  // column is "3".
  if (CSetColumnTable::getByLevel2(module, "").L1_id == "3") return true;
  if (module == "Word") return true;

  if (module == "Homework") {
    FrameState::homeworkResultView = false;
    const int type = HomeworkList::GetHomeworkType(homeworkId);
    // The type is enough to pass these homeworks on, so their record is not loaded.
    if (type >= 2 && type <= 6) return true;
    tag_HomeworkItem item;
    item.SetID = "";
    HomeworkList::LoadHomework(homeworkId, item);
    if (OneOf(item.FirstColumnID, {"103", "112", "127", "119"})) return true;
    // For homework the paper comes from the homework's own record; the number that arrived from
    // the control name is dropped.
    paperId = CTblOpr::getHomeworkSetID(homeworkId);
    if (paperId.IsEmpty()) {
      // Without a paper there is nothing to download or synchronise.
      VEK_LOG(LOG_WARNING, "homework %s has no paper; work-item click ignored", homeworkId.GetString());
      return false;
    }
  } else {
    FrameState::homeworkResultView = false;
    if (module == "Follow" || module == "Listen" || module == "Text") return true;
    // A practice item goes straight to the page when its unit has a name; otherwise it continues
    // to the paper checks like the remaining modules.
    if (module == "Practice" && IsInNamedUnit(paperId, m_accounts.CurrentResource())) return true;
  }

  // Acquisition needs exactly one answer of 1 from the row lookup, NewStruct 1, and a type other
  // than "9" both in the row and from getPaperType. A paper failing one of these tests takes the
  // older route through ReadyAndSync.
  ResourceDetailRow row;
  if (CResourceDetailTable::getRowByPubNo(paperId, &row, "", false, "") == 1 && row.NewStruct == 1 &&
      row.Type != "9" && CResourceDetailTable::getPaperType(paperId) != "9") {
    return m_ops.acquire(m_mainWnd, paperId, homeworkId);
  }
  return ReadyAndSync(paperId, module, homeworkId);
}

// The paper must be ready before its scores are synchronised; a refusal ends the click.
// "ListenClass" skips the synchronisation, and for the others a SyncScore result of 0 becomes
// true, anything else false.
bool CMainHandler::ReadyAndSync(const CString& paperId, const CString& module, const CString& homeworkId) {
  VEK_LOG(LOG_INFO, "Onclick homework workitem or score, paperpubno=%s", paperId.GetString());
  if (!m_ops.ensurePaperReady(m_mainWnd, paperId)) return false;
  if (module == "ListenClass") return true;
  return m_ops.syncScore(m_mainWnd, paperId, homeworkId) == 0;
}

bool CMainHandler::IsInNamedUnit(const CString& paperId, const CString& resId) {
  std::vector<ResourceDetailRow> rows;
  CResourceDetailTable::getUnitRows(paperId, rows, false, resId);
  for (const ResourceDetailRow& row : rows) {
    // A lone line break counts as no name, so a unit whose rows hold "" and "\n" is unnamed, as is
    // one without rows.
    if (!row.UnitName.IsEmpty() && row.UnitName != "\n") return true;
  }
  return false;
}

bool RouteWorkItemToHandler(CMainHandler& handler, DuiLib::TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetParent() == nullptr) return false;
  CString prefix, suffix;
  int number = 0;
  CWndController::SplitControlName(CString(msg.pSender->GetName()), prefix, suffix, number);
  CString paperId;
  paperId.Format("%d", number);
  // The control's user data is read as a homework id for the "Homework" prefix alone; other
  // modules pass an empty id.
  const CString homeworkId = prefix == "Homework" ? CString(msg.pSender->GetUserData()) : CString();
  return handler.OnWorkItemClick(paperId, prefix, homeworkId);
}
