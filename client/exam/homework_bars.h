#pragma once
// HomeworkBars: an item window's part that shows a homework's state at the bottom and in the
// title: the bottom panel and its stand-in, the redo button by the window's rule, the rank
// button and the use-time label with its one-second timer (the run's keeper's time). The window
// owns one; it reads the window's controls and opening record, the keeper, the practice state and
// the run's review flag, which outlive it.
#include <atomic>

class CHomeworkTime;
class HomeworkPracticeState;
class FrameSkeleton;
struct ItemWindowOpening;

// Which item window this is, for the rules that differ (the redo button).
enum class ItemWindowKind { Other, Examine, Practice };

class HomeworkBars {
 public:
  // practice: the run's homework practice state (the window's request services'; it outlives the
  // window), whose last completion the redo button's rule reads; null: none completed in this run.
  // review: the run's homework review flag (RunState::homeworkReview), under which no use time shows.
  HomeworkBars(FrameSkeleton& frame, const ItemWindowOpening& open, const CHomeworkTime& homeworkTime,
               const HomeworkPracticeState* practice, const std::atomic<bool>& review)
      : frame_(frame), open_(open), homeworkTime_(homeworkTime), practice_(practice), review_(review) {}
  HomeworkBars(const HomeworkBars&) = delete;
  HomeworkBars& operator=(const HomeworkBars&) = delete;

  // "BottomControlPanel" hidden and "BottomControlPanel_Invisible" shown, or the other way;
  // nothing unless both exist.
  void ShowBottomPanel(bool invisible);
  // "BtnRedone" by the window's rule: the exam window "0"; the practice window "开始第%d遍练习"
  // / "2" while practice rounds are left, else "单题重做" / "1" for a paper of two or more items
  // done since its last answer; hidden otherwise.
  void ShowRedoButton(ItemWindowKind kind);
  // "BtnRank" when the homework's rank is visible.
  void ShowRankButton();
  // The use-time label and its timer of a homework (never in review mode).
  void ShowUseTime(bool show);
  void UpdateUseTime();

 private:
  FrameSkeleton& frame_;
  const ItemWindowOpening& open_;
  const CHomeworkTime& homeworkTime_;
  const HomeworkPracticeState* const practice_;
  const std::atomic<bool>& review_;
};
