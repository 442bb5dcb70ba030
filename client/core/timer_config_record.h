#pragma once
// The run's timer periods (TimerConfig, client/core/timer_config.h): read by the start-up from the
// service's ".cfg" file and then read by the main window and its adverts, which are handed the
// record the run's application context owns (AppContext::timers).
//
// Written on the start-up job's thread and read on the UI thread: the periods sit behind one lock
// and are read as a copy.
#include "client/core/timer_config.h"
#include "platform/base/mutex.h"

class TimerConfigRecord {
 public:
  TimerConfigRecord() = default;
  TimerConfigRecord(const TimerConfigRecord&) = delete;
  TimerConfigRecord& operator=(const TimerConfigRecord&) = delete;

  // A copy of the periods (the built-in ones until the start-up has read the file).
  TimerConfig Get() const;
  void Set(const TimerConfig& timers);

 private:
  mutable vek::Mutex lock_;
  TimerConfig timers_ GUARDED_BY(lock_);
};
