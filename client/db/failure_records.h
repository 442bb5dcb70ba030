#pragma once
// FailureRecords: the helpers that write scoring failures and crashes of earlier runs into the
// local database's journals (failure_records.cpp).
#include <functional>
#include <map>
#include <string>

#include "platform/mfc/cstring.h"

namespace FailureRecords {

// What the time-out report reads of an item window's scoring task.
struct ScoringTaskState {
  int itemId = 0;
  bool finished = false;
};
// One MarkLog row (ResultStatus -2) per unfinished task, in key order; tasks whose item or
// section row is missing are skipped. The rows' memo carries the version (the build's, of the
// run's configuration the caller is handed).
void ReportScoreTimeout(std::map<int, ScoringTaskState> tasks, const std::string& version);
// One MarkLog row (ResultStatus -4) for the item, its memo with the version likewise.
void ReportEngineError(int itemId, const std::string& version);
// A source of crash records: fills the crash time ("%Y-%m-%d %H:%M:%S") and text of the newest
// crash, false when there is none.
using CrashEventReader = std::function<bool(CString& time, CString& text)>;
// Records the newest crash of an earlier run in the operation journal when it is newer than
// the last recorded one. The crashes come from the reader handed; not handed: the client's
// crash journal.
void UploadTLM_Crash(const CrashEventReader& reader = nullptr);
// Telemetry events are not queued by this client: returns at once.
void TrackTLMEvent(const CString& eventId, const CString& label, const CString& message);

}  // namespace FailureRecords
