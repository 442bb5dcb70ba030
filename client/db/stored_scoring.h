#pragma once
// StoredScoring: the helpers of the engine choice and the scoring that read the local database:
// the stored engine choice and the homework-upload wait, and the score rounding of the active
// resource's rate scale (stored_scoring.cpp).
#include "client/core/window_openers_front.h"

class ScoringSettingsRecord;
#include "platform/mfc/cstring.h"

namespace StoredScoring {

// True for the online scoring route. Reads Config "Engine"/"Online"; a missing row, the
// online default of the run's scoring settings (1 when none are handed), or a local choice whose
// engine folder is missing give (and store) "1". [database]
bool IsOnlineEngine(const ScoringSettingsRecord* scoring);
// With the rate scale (the active resource's rate_scale, which the caller reads from its rows)
// non-zero, the score rounded up to the next eighth.
double RoundScoreUpToEighth(double score, int rateScale);
// Starts a detached wait (time-out / 500 rounds of 500 ms) for the homework's rows of the
// account (the active item's of the caller's rows) to leave the upload queue, ending the openers'
// loading window with 0 or -1. Returns 1 at once. [database]
int WaitHomeworkUpload(const CString& homeworkId, const CString& account, int timeoutMs,
                       const WindowOpeners& openers);

}  // namespace StoredScoring
