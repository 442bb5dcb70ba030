/*
 * Shows the feedback page after a homework or a competition and decides when it closes. A show
 * request is held until InitWindow has found the controls; Show then either displays a fixed page
 * after a delay or asks the handler, whose answer arrives on a worker thread and is posted to the
 * UI thread for ShowFeedback. Each delayed step first checks the window's alive token, because the
 * user may have closed the window by then.
 */
#include "client/practice/homework/homework_feedback_frame.h"

#include <cmath>

#include "client/core/client_settings.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/window_lookup.h"
#include "client/core/window_messages.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/server/homework_list_load.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

void CHomeworkFeedbackFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                           const JobServices::Requests& requests) {
  makers.Register("CHomeworkFeedbackFrame", [&openers, &requests](const FrameArgs& args) {
    auto* frame = new CHomeworkFeedbackFrame(args.Get<int>(0), args.Get<HWND>(1), openers, requests);
    frame->SetPendingShow(args.Get<CString>(2), args.Get<int>(3));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CHomeworkFeedbackFrame::CHomeworkFeedbackFrame(int fixedPage, HWND owner, const WindowOpeners& openers,
                                               const JobServices::Requests& requests)
    : m_handler(std::make_unique<HomeworkFeedbackHandler>(requests)),
      m_owner(owner),
      m_fixedPage(fixedPage),
      m_openers(openers),
      m_requests(requests) {}

// The handler goes with the window: its worker ends after the task it runs; a result that comes
// later finds the window's alive token gone.
CHomeworkFeedbackFrame::~CHomeworkFeedbackFrame() = default;

void CHomeworkFeedbackFrame::InitWindow() {
  m_tabPage = FindTabLayout("TabPage");
  m_title = m_pm.FindControl("LabTitle0");
  // The flag is cleared before the call, so the stored request runs once.
  if (m_pending) {
    m_pending = false;
    Show(m_pendingId, m_pendingDelay);
  }
}

void CHomeworkFeedbackFrame::SelectPage(int page) {
  if (m_tabPage != nullptr) m_tabPage->SelectItem(page);
}

// Page 3 when ranks are not shown, page 0 when the average reaches the rate, otherwise page 1. The
// tolerance covers the float: a rate of 0.8 is held as about 0.80000001, so an average of 0.8 is
// not greater but still gives page 0, while 0.79 gives page 1.
int CHomeworkFeedbackFrame::CongratulationPage(int showRank, float rankRate, double avgPoint) {
  if (showRank != 1) return 3;
  return avgPoint > rankRate || std::fabs(avgPoint - rankRate) < 0.000001 ? 0 : 1;
}

void CHomeworkFeedbackFrame::Show(const CString& homeworkId, int closeDelayMs) {
  // Held weakly so that waiting calls do not prolong its life; they touch the frame only after the
  // token was found present and true.
  std::weak_ptr<bool> alive = m_pm.AliveToken();
  const HWND self = m_hWnd;
  m_homeworkId = homeworkId;
  m_closeDelay = closeDelayMs;
  if (m_fixedPage != 0) {
    CMessageWindow::PostDelayed(self, kFixedPageDelayMs, [this, alive] {
      auto live = alive.lock();
      if (!live || !*live) return;
      // Looked up when the delay has passed, so it reflects whether the study plan is open at that
      // moment.
      SelectPage(WindowLookup::IsStudyPlanOpen() ? 4 : 2);
      CenterWindow();
      ShowWindow(true, true);
    });
    return;
  }
  m_handler->RequestFeedback(homeworkId, [this, alive, self, homeworkId](bool congratulate, bool notCompetition,
                                                                         int rank) {
    // Worker thread: the result goes to the UI thread, and only to a window still there.
    CMessageWindow::PostDelayed(self, congratulate ? kCelebrationDelayMs : 0,
                                [this, alive, homeworkId, congratulate, notCompetition, rank] {
                                  auto live = alive.lock();
                                  if (!live || !*live) return;
                                  // The refresh comes before ShowFeedback, which reads the average
                                  // for the choice of page from the homework list.
                                  if (HomeworkList::GetHomework(homeworkId).FirstColumnID == "112") {
                                    HomeworkContext scratch;
                                    HomeworkList::RefreshHomework(m_requests, scratch, homeworkId);
                                  }
                                  ShowFeedback(congratulate, notCompetition ? 1 : 0, rank);
                                });
  });
}

void CHomeworkFeedbackFrame::ShowFeedback(bool congratulate, int isHomework, int rank) {
  if (congratulate) {
    if (m_title != nullptr) m_title->SetText(isHomework != 0 ? "恭喜完成作业" : "恭喜完成比赛");
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
    const ClientSettingValues settings = ProgramConfigRecord::ClientSettings(m_requests.config);
    SelectPage(CongratulationPage(settings.homework_show_rank, settings.homework_rank_rate, homework.AvgPoint));
    CenterWindow();
    ShowWindow(true, true);
    // With a rank the congratulation stays until the user closes it. Without one it closes after
    // m_closeDelay, and without a congratulation the close is posted with no delay.
    if (rank > 0) return;
  }
  std::weak_ptr<bool> alive = m_pm.AliveToken();
  CMessageWindow::PostDelayed(m_hWnd, congratulate ? static_cast<DWORD>(m_closeDelay) : 0, [this, alive] {
    auto live = alive.lock();
    if (live && *live) Close(1);
  });
}

void CHomeworkFeedbackFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    // The owner is notified only for this column, and before the frame closes.
    if (HomeworkList::GetHomework(m_homeworkId).FirstColumnID == "4" && m_owner != nullptr) {
      ::PostMessage(m_owner, WM_SCORE_CONFIRMED, 0, 0);
    }
    Close(1);
  } else if (name == "BtnRanking") {
    const HWND parent = ::GetParent(m_hWnd);
    const std::string id = m_homeworkId.str();
    // Posted without a window and with copies of the openers, parent and id, because this frame
    // closes right after and the ranking must not depend on it.
    CMessageWindow::Post(nullptr, [openers = m_openers, parent, id] { openers.ShowScoreRank(parent, id, ""); });
    Close(1);
  }
}
