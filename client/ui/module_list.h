#pragma once
// The practice modules the student sees: the module list that the service delivers in the
// client settings, kept in a process-wide table; the main window's navigation bar and the
// home page's module tiles built from it. The operations are CCommonUtil members (declared in
// client/core/common_util.h); this header adds the table's entry name and the study-plan seam
// the tiles read.
#include <functional>
#include <memory>

#include "client/core/common_util.h"
#include "platform/win/types.h"

using ModuleEntry = CCommonUtil::ModuleEntry;

// Posted to the main window (no parameters) when the active resource has no homework page:
// the main window hides its homework badge.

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

// The current study plan, or null when there is none. The study plan window's registration
// (client/practice/study) installs the reader; without one there is no plan.
using CurrentStudyPlanReader = std::function<std::shared_ptr<const StudyPlanCounts>()>;
void SetCurrentStudyPlanReader(CurrentStudyPlanReader reader);
// The current study plan through the installed reader; null when there is none.
std::shared_ptr<const StudyPlanCounts> ReadCurrentStudyPlan();
