#include "client/core/timer_config_record.h"

TimerConfig TimerConfigRecord::Get() const {
  vek::MutexLock lock(lock_);
  return timers_;
}

void TimerConfigRecord::Set(const TimerConfig& timers) {
  vek::MutexLock lock(lock_);
  timers_ = timers;
}
