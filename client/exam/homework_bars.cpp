/*
 * Shows or hides a homework's controls by looking each one up by name in the window's layout.
 * Homework records and tables are read anew when the redo and rank buttons are decided, so those
 * methods must be called again after the state changes. ShowUseTime starts the one-second timer,
 * and UpdateUseTime rewrites the label from the same keeper's time.
 */
#include "client/exam/homework_bars.h"

#include "client/frame/frame_skeleton.h"
#include "client/core/homework_time.h"
#include "client/core/item_text.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/item_timers.h"
#include "client/exam/item_window_opening.h"
#include "platform/win/window.h"

using namespace DuiLib;

void HomeworkBars::ShowBottomPanel(bool invisible) {
  CControlUI* visiblePanel = frame_.PaintManager().FindControl("BottomControlPanel");
  CControlUI* invisiblePanel = frame_.PaintManager().FindControl("BottomControlPanel_Invisible");
  if (visiblePanel == nullptr || invisiblePanel == nullptr) return;
  visiblePanel->SetVisible(!invisible);
  invisiblePanel->SetVisible(invisible);
}

void HomeworkBars::ShowRedoButton(ItemWindowKind kind) {
  CControlUI* redo = frame_.PaintManager().FindControl("BtnRedone");
  // Hidden first, so a button left from an earlier state does not stay when no rule below applies.
  if (redo != nullptr) redo->SetVisible(false);
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(open_.homeworkId, homework);
  if (redo == nullptr) return;
  if (kind == ItemWindowKind::Examine) {
    redo->SetUserData("0");
    redo->SetVisible(true);
  } else if (kind == ItemWindowKind::Practice) {
    // With 1 of 3 rounds complete the button offers round 2; at 3 of 3 this branch no longer
    // applies.
    if (homework.CompleteCount < homework.PractiseCount) {
      CString text;
      text.Format("开始第%d遍练习", homework.CompleteCount + 1);
      redo->SetText(text.GetString());
      redo->SetUserData("2");
      // A homework that needs several rounds must also have been completed in this run no earlier
      // than its last answer. Without a practice state the completion time counts as 0.
      redo->SetVisible(true);
    } else if (CItemTable::getItemCountByPubNo(homework.SetID) >= 2 &&
               (!homework.NeedsMultiplePractise() ||
                (practice_ != nullptr ? practice_->GetLastCompleteTime() : 0) >=
                    CTblOpr::getHomeworkLastAnswerTime(open_.homeworkId))) {
      redo->SetText("单题重做");
      redo->SetUserData("1");
      redo->SetVisible(true);
    }
  }
}

void HomeworkBars::ShowRankButton() {
  CControlUI* rank = frame_.PaintManager().FindControl("BtnRank");
  if (rank != nullptr && HomeworkList::IsRankVisible(open_.homeworkId)) rank->SetVisible(true);
}

void HomeworkBars::ShowUseTime(bool show) {
  if (!open_.HasHomework()) return;
  // Review mode overrides the caller, so asking to show the time there hides the label and stops
  // its timer.
  const bool effective = review_.load() ? false : show;
  CControlUI* label = frame_.PaintManager().FindControl("UseTime");
  // An unchanged state leaves a running timer alone instead of restarting its second.
  if (label != nullptr && label->IsVisible() == effective) return;
  if (label != nullptr) label->SetVisible(effective);
  ::KillTimer(frame_.GetHWND(), itemtimer::kUseTime);
  if (effective) {
    if (label != nullptr) label->SetText(ItemText::FormatMinSec(homeworkTime_.GetStartTime()).GetString());
    ::SetTimer(frame_.GetHWND(), itemtimer::kUseTime, 1000, nullptr);
  }
}

void HomeworkBars::UpdateUseTime() {
  if (CControlUI* label = frame_.PaintManager().FindControl("UseTime")) {
    label->SetText(ItemText::FormatMinSec(homeworkTime_.GetStartTime()).GetString());
  }
}
