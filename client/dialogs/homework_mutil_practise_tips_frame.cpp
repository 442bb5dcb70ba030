/*
 * Tells the student how a repeated homework stands, on one of three tab pages chosen from the
 * completed count and the average score. InitWindow fills the page's text templates once, and the
 * buttons close the window with a code for its opener or send it a system command.
 */
#include "client/dialogs/homework_mutil_practise_tips_frame.h"

#include <cstdio>
#include <string>

#include "client/dialogs/layout_template.h"
#include "client/core/forced_end.h"
#include "client/core/score_bands.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"

using namespace DuiLib;

namespace {

// The label of that name inside the page, or none.
CControlUI* FindIn(CPaintManagerUI& pm, CControlUI* page, const char* name) {
  return page != nullptr ? pm.FindSubControlByName(page, name) : nullptr;
}

}  // namespace

void CHomeworkMutilPractiseTipsFrame::InitWindow() {
  const HomeworkPracticeState none;
  // Without a practice state an empty one stands in; it is declared first so that the reference
  // stays valid throughout the function.
  const HomeworkPracticeState& practice = m_practice != nullptr ? *m_practice : none;
  tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
  int page = 0;
  // Page 0 means rounds are still to do, 1 that all are done with the average below the mark, 2
  // that all are done otherwise. With 2 of 3 rounds complete, page 0 says 1 is left and the button
  // offers round 3.
  if (homework.CompleteCount >= homework.PractiseCount) page = HomeworkList::IsBelowAvgPoint(practice, m_homeworkId) ? 1 : 2;
  CTabLayoutUI* tab = FindTabLayout("TabContent");
  if (tab == nullptr) return;
  tab->SelectItem(page);
  CControlUI* pageControl = tab->GetItemAt(page);
  CControlUI* message = FindIn(m_pm, pageControl, "LbMsg");
  if (message == nullptr) return;
  // The label's own text is the template. Filling it overwrites the placeholders, so this works
  // once per loaded layout.
  const std::string format = message->GetText();
  if (page == 0) {
    const std::string colour = ScoreBands::GetScoreColor(homework.AvgPoint, 2).str();
    message->SetText(FormatLayoutTemplate(format, {homework.CompleteCount, colour, homework.AvgPoint, 100.0}).c_str());
    if (CControlUI* left = FindIn(m_pm, pageControl, "LbMsg2")) {
      left->SetText(FormatLayoutTemplate(left->GetText(), {homework.PractiseCount - homework.CompleteCount}).c_str());
    }
    char button[64];
    std::snprintf(button, sizeof button, "开始第%d遍练习", homework.CompleteCount + 1);
    SetControlText("BtnContinue", button);
    return;
  }
  // For this column the score shown comes from the practice state's homework, while the page was
  // already chosen from the list's entry.
  if (homework.FirstColumnID == "9" && homework.NeedsMultiplePractise()) {
    homework = practice.GetPractiseHomework();
  }
  const std::string colour = ScoreBands::GetScoreColor(homework.AvgPoint, 2).str();
  message->SetText(FormatLayoutTemplate(format, {colour, homework.AvgPoint, 100.0}).c_str());
}

void CHomeworkMutilPractiseTipsFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    Close(kCloseCode);
  } else if (name == "BtnContinue") {
    Close(kContinueCode);
  } else if (name == "BtnMin") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == "BtnMax") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "BtnRestore") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

LRESULT CHomeworkMutilPractiseTipsFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // A system close, such as Alt+F4, ends the whole program; the window's own buttons use Close and
  // do not pass through here.
  if (wParam == SC_CLOSE) ForcedEnd::ForceCloseProgram();
  return FrameSkeleton::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

LRESULT CHomeworkMutilPractiseTipsFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg == WM_COPYDATA) return 0;  // swallowed
  // Clearing the flag lets other messages continue to their normal handling.
  bHandled = FALSE;
  return 0;
}
