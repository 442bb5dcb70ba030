// EventReports: event reports to the handler the start-up installs (the log collector); before
// one is installed a report is dropped.
#include "client/core/event_reports.h"

#include "platform/base/mutex.h"

namespace {

vek::Mutex g_handlerLock;
EventReports::TrackEventHandler g_trackHandler GUARDED_BY(g_handlerLock);

}  // namespace

void EventReports::TrackEvent(const CString& type, const CString& error, const CString& setId,
                             const CString& linkType, const CString& extra) {
  TrackEventHandler handler;
  {
    vek::MutexLock lock(g_handlerLock);
    handler = g_trackHandler;
  }
  if (handler) handler(type, error, setId, linkType, extra);
}

void EventReports::SetTrackEventHandler(TrackEventHandler handler) {
  vek::MutexLock lock(g_handlerLock);
  g_trackHandler = std::move(handler);
}
