/*
 * Fills and runs the notice for a homework below the pass line. The maker supplies the pass line
 * and the homework id, InitWindow puts the line into the layout's text, and OnClick closes the
 * window or continues in Practise. Practise reads the homework's record once, ends the timing,
 * queues the score synchronisation, posts the page jump and closes the frame. The job holds copies
 * of what it needs, because the frame may be gone before it ends.
 */
#include "client/practice/homework/homework_fail_frame.h"

#include <memory>

#include "client/dialogs/layout_template.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/read_write_table.h"
#include "client/practice/homework/homework_jobs.h"
#include "client/score_sync/score_utils.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"

using namespace DuiLib;

void CHomeworkFailFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                                       const WindowOpeners& openers) {
  // The registered maker keeps references to the services, the time keeper and the openers, so
  // these have to live as long as it can be called.
  makers.Register("CHomeworkFailFrame", [&services, &homeworkTime, &openers](const FrameArgs& args) {
    auto* frame = new CHomeworkFailFrame(args.Get<double>(0), services, homeworkTime, openers);
    frame->SetHomeworkId(args.Get<CString>(1));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CHomeworkFailFrame::InitWindow() {
  // The layout's text is the format of the pass line; one that does not take a number stays.
  if (CControlUI* message = m_pm.FindControl("LblMsg")) {
    // The pass line is a fraction: 0.6 fills the text with 60.
    message->SetText(FormatLayoutTemplate(message->GetText(), {m_passLine * 100}).c_str());
  }
}

void CHomeworkFailFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    Close();
  } else if (name == "BtnPrac") {
    Practise();
  }
}

void CHomeworkFailFrame::Practise() {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
  auto request = std::make_unique<PageJumpRequest>();
  request->homeworkId = m_homeworkId;
  request->text3 = homework.SetID;
  if (homework.Type == 4) {
    // The answers as they stand go back into the reading-writing results.
    std::vector<RwResultRow> rows;
    CReadWriteTable::getResultEx(false, m_homeworkId, rows);
    // Without rows there is nothing to write back, and the save is skipped.
    if (!rows.empty()) CReadWriteTable::saveResults(rows, false);
  }
  m_homeworkTime.SetEnd(m_homeworkId, false, false, true);
  const CString setId = homework.SetID;
  const CString homeworkId = m_homeworkId;
  auto sync = [setId, homeworkId, adjust = m_services.scores.adjustWordScores, requests = m_services.requests,
               tables = m_services.tables] {
    CScoreUtils(requests).SyncPaperScores(setId, homeworkId, false, true, adjust, tables);
    ::Sleep(500);
    return 0;
  };
  // Shown only when the job was accepted, since it is the job that closes the loading window
  // again.
  if (homework_jobs::PostClosingLoading("homework score sync", sync, m_openers)) {
    m_openers.ShowLoading(m_hWnd, 0, 0);
  }
  HWND main = m_openers.MainWindow();
  msgpayload::Post<WM_MAIN_PAGE_JUMP>(main, std::move(request));  // the main window frees it
  Close();
}
