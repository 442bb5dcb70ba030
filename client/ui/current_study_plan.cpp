/*
 * Read calls a copy of the reader outside the lock, so a slow reader does not block SetReader.
 */
#include "client/ui/current_study_plan.h"

void CurrentStudyPlan::SetReader(CurrentStudyPlanReader reader) {
  vek::MutexLock lock(lock_);
  reader_ = std::move(reader);
}

std::shared_ptr<const StudyPlanCounts> CurrentStudyPlan::Read() const {
  CurrentStudyPlanReader reader;
  {
    vek::MutexLock lock(lock_);
    reader = reader_;
  }
  return reader ? reader() : nullptr;
}
