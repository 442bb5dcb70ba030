#pragma once
// CurrentStudyPlan: the run's way to the student's current study plan for the home page's
// study-plan tile and the synchronised-learning card. The study plan window's registration
// (client/practice/study) installs the reader over the run's study plan cache; without one there
// is no plan. Installed and read from any thread under the record's lock (the reader runs outside
// it).
#include <functional>
#include <memory>

#include "platform/base/mutex.h"

// What the home page's study-plan tile reads of the student's current study plan.
struct StudyPlanCounts {
  int complete_count = 0;
  int homework_count = 0;
  // What the synchronised-learning card of the plan shows: its completion and average score, and
  // the two day counters whose difference is the card's tag.
  double completion = 0;
  double avg_point = 0;
  int first_day_count = 0;
  int second_day_count = 0;
};

using CurrentStudyPlanReader = std::function<std::shared_ptr<const StudyPlanCounts>()>;

class CurrentStudyPlan {
 public:
  CurrentStudyPlan() = default;
  CurrentStudyPlan(const CurrentStudyPlan&) = delete;
  CurrentStudyPlan& operator=(const CurrentStudyPlan&) = delete;

  // Replaces the reader (null: no plan).
  void SetReader(CurrentStudyPlanReader reader);
  // The current study plan through the installed reader; null when there is none.
  std::shared_ptr<const StudyPlanCounts> Read() const;

 private:
  mutable vek::Mutex lock_;
  CurrentStudyPlanReader reader_ GUARDED_BY(lock_);
};
