#pragma once
// One cycle of each of the main window's two upload loops. The loops (threads "UploadScore" and
// "UploadAudioAndXML" of the main window) wait 10 ms before every score cycle and then the pause
// a cycle returns. Every change of a queue row is queued to the UI thread's task window; until
// the UI thread has applied a row's queued changes, both cycles pass over that row, so a row is
// never taken twice.
#include <atomic>
#include <vector>

#include "client/core/job_services.h"
#include "platform/win/types.h"

// Score loop: reserves the missing file ids, reports the score, marks the row done or missed.
// The pause before the next cycle: 1000 ms when no row waits, 500 ms after a failed
// pre-upload, else 0. A 91007 reply marks the pending rows of the row's homework missed (only
// that row outside homework) and posts 1266 to the main window (the run's, whose handle is given;
// none told when null). Once the run is closing (the
// student confirmed the exit) no row is taken: 1000. The report's "mark_service" is 0 with the
// run's stream engine on (streamEngine), else 1. Both cycles send and post through the request
// services handed (the loops': their score services' copy).
int RunScoreUploadCycle(const JobServices::Requests& requests, const std::atomic<bool>& closing, bool streamEngine,
                        HWND mainWindow = nullptr);
// File loop: posts the recording and the result XML of a reported row to the object store; a
// vanished local file counts as uploaded, a failed post adds 1 to Retry. The pause: 2000 ms
// when no row waits, else 0.
int RunFileUploadCycle(const JobServices::Requests& requests);

// The rows whose queued changes the UI thread has not applied yet.
std::vector<int> UploadRowsInFlight();

// The main window's message after a 91007 reply.
