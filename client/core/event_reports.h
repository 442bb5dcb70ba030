#pragma once
// Event reports: each goes to the handler the start-up installs (the log collector,
// client/server/log_collector.h); before one is installed a report is dropped.
#include <functional>

#include "platform/mfc/cstring.h"

namespace EventReports {

// What receives a report.
using TrackEventHandler = std::function<void(const CString& type, const CString& error, const CString& setId,
                                             const CString& linkType, const CString& extra)>;

void TrackEvent(const CString& type, const CString& error, const CString& setId, const CString& linkType,
                const CString& extra = "");

void SetTrackEventHandler(TrackEventHandler handler);

}  // namespace EventReports
