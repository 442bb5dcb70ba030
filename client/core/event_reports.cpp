// EventReports: the run's receiver of event reports, bound by the start-up to the log collector;
// before that a report is dropped.
#include "client/core/event_reports.h"

void EventReports::Bind(TrackEventHandler handler) {
  vek::MutexLock lock(lock_);
  handler_ = std::move(handler);
}

EventReports::TrackEventHandler EventReports::Handler() const {
  vek::MutexLock lock(lock_);
  return handler_;
}
