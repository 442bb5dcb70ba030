#pragma once
// EventReports: the run's receiver of event reports (AppContext::events). The start-up binds it to
// the run's log collector (LogCollector::InstallLogCollector, client/server/log_collector.h); the
// parts that report are handed it (through their request services, JobServices::Requests::events,
// or by their makers). Before it is bound a report is dropped.
#include <functional>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class EventReports {
 public:
  // What receives a report.
  using TrackEventHandler = std::function<void(const CString& type, const CString& error, const CString& setId,
                                               const CString& linkType, const CString& extra)>;

  EventReports() = default;
  EventReports(const EventReports&) = delete;
  EventReports& operator=(const EventReports&) = delete;

  // Hands the report to the bound receiver, on the caller's thread; dropped while none is bound.
  void TrackEvent(const CString& type, const CString& error, const CString& setId, const CString& linkType,
                  const CString& extra = "") const {
    if (const TrackEventHandler handler = Handler()) handler(type, error, setId, linkType, extra);
  }

  // The receiver of the reports from now on (empty: they are dropped again).
  void Bind(TrackEventHandler handler);

 private:
  TrackEventHandler Handler() const;

  mutable vek::Mutex lock_;
  TrackEventHandler handler_ GUARDED_BY(lock_);
};
