// The read-write practice window's answers: the page's answers collected and saved on the pool,
// and the answers still pending from an earlier run submitted when the window opens.
#include "client/practice/Write/write_item_frame.h"

#include <memory>
#include <string>
#include <vector>

#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/practice/Write/write_answers.h"
#include "client/practice/Write/write_item_common.h"
#include "client/practice/Write/write_util.h"
#include "client/server/homework_info.h"
#include "client/server/homework_struct.h"
#include "client/server/read_write_req.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

// Answers left from an earlier run take precedence: they are submitted and the report is opened
// without starting the clock. The clock starts here only for homework with nothing pending.
void CWriteItemFrame::AfterFirstPage() {
  std::vector<RwResultRow> pending;
  CReadWriteTable::getResultEx(m_mode != WriteMode::kHomework, m_paperId, pending);
  if (pending.empty()) {
    if (m_mode == WriteMode::kHomework) StartAnswerClock();
    return;
  }
  if (!SubmitPendingAnswers(pending)) return;
  m_shared.Update([](RWDataStruct::UISharedData& d) { d.submitted = true; });
  write_item::ShowLimitReachedModal(m_openers, GetHWND());
  OpenSubmittedReport();
}

// Static, with all it needs passed in, because it runs on the pool. The rows go out before the
// paper is submitted: -2 means they were not taken, -1 that the submission failed, 0 that both
// succeeded.
int CWriteItemFrame::SubmitPendingRows(const JobServices::Requests& requests, WriteSharedData& shared, WriteMode mode,
                                       const CString& paperId, const CString& selectionKey,
                                       const std::vector<RwResultRow>& rows) {
  const auto data = shared.Current(false);
  const int useTime = mode == WriteMode::kHomework && data->homework ? data->homework->UseTime : 0;
  if (HomeworkStruct::SyncExam(requests, ModeNumber(mode), paperId, rows, useTime) != 0) return -2;
  const int submitted = mode == WriteMode::kHomework ? HomeworkList::SubmitHomework(requests, paperId, useTime, CString())
                                  : ReadWriteReq::SubmitExam(requests, ModeNumber(mode), paperId, selectionKey);
  if (submitted != 0) return -1;
  // Reached only after both calls returned 0, so a failed try leaves the rows unmarked.
  CReadWriteTable::markExHandled(mode != WriteMode::kHomework, paperId);
  if (mode == WriteMode::kHomework) {
    shared.TakeSubmitted(paperId);
  } else {
    RWStructRow exam;
    // Own practice reads its row back after the submission, so the shared record gets the new
    // score and completion.
    CReadWriteTable::getStruct(paperId, exam);
    shared.Update([&exam](RWDataStruct::UISharedData& d) {
      d.point = exam.Point;
      d.totalPoint = exam.TotalPoint;
      d.average = exam.AvgPoint;
      d.completion = exam.Complete;
    });
  }
  return 0;
}

bool CWriteItemFrame::SubmitPendingAnswers(const std::vector<RwResultRow>& rows) {
  const WriteMode mode = m_mode;
  const CString paperId = m_paperId;
  const CString selectionKey = m_selectionKey;
  // The rows and the strings are captured by value, so the job works on its own copies and not on
  // the window's fields.
  return WriteUtil::RunBehindLoading(m_openers, GetHWND(), "read-write pending answers of " + paperId + " submitted",
                                     [mode, paperId, selectionKey, rows, requests = m_requests, &shared = m_shared] {
                                       return SubmitPendingRows(requests, shared, mode, paperId, selectionKey, rows);
                                     }) == 0;
}

// Only asks the page for its answers. The text is taken by OnPageAnswers, whose job saves it and
// then closes the loading window opened here with the save's code. A review has nothing to save
// and returns 0 at once.
int CWriteItemFrame::CollectAnswers() {
  if (m_reviewOnly) return 0;
  if (m_cef != nullptr) m_cef->ExecuteJavaScript("getAns()");
  return m_openers.ShowLoading(GetHWND(), 1500, 0);
}

void CWriteItemFrame::OnPageAnswers(char* text) {
  // Takes ownership, so the caller must pass memory from new char[] and not free it. A null text
  // counts as an empty answer string.
  std::unique_ptr<char[]> owned(text);
  const std::string answers = owned ? owned.get() : "";
  std::vector<WriteAnswers::Box> boxes = WriteAnswers::Parse(answers);
  const auto data = m_shared.Current(false);
  // The time used is read here, on the UI thread, because the clock changes it there; the job gets
  // a fixed value.
  WriteAnswers::Context context{m_mode, m_paperId, m_mode == WriteMode::kHomework && data->homework ? data->homework->UseTime : 0, m_requests};
  // The job holds the paper's rows (shared with the window) and the window's alive token: the
  // rows stay valid whatever happens to the window, and the UI thread leaves them alone while the
  // loading window waits.
  RwCombList paper = m_groups;
  std::weak_ptr<bool> alive = m_alive;
  // The save runs even if the window has closed; the token only decides whether that is logged.
  // The openers are copied so that the loading window can still be closed then. The lambda is
  // mutable because the captured rows and boxes are handed to Save as changeable objects.
  auto* job = new FunctionRequest([paper, context, boxes = std::move(boxes), alive, openers = m_openers]() mutable {
    const int code = WriteAnswers::Save(paper, context, boxes);
    if (alive.expired()) VEK_LOG(LOG_WARNING, "read-write answers saved after the window closed (code %d)", code);
    openers.CloseLoading(code);
  });
  // An accepted job belongs to the pool. A refused one stays with the caller and is deleted here.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    VEK_LOG(LOG_ERROR, "read-write answers not saved: the pool refused the job");
  }
}
