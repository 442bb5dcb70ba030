#pragma once
// Process-wide values that the item windows share (UI thread only).
#include <cstdint>

#include "platform/mfc/cstring.h"

// Set while a homework's results are being reviewed: the item windows then hide the use-time
// label and the history-score buttons and show the bottom panel with the redo button. Cleared
// when a practice or a redo starts and by the homework flow.
extern bool HomeworkReviewMode;

// The folder the papers are unpacked under (one folder per publish number); the start-up sets
// it, every item window copies it when it is created. Default: the program folder's "\Paper".
CString PaperRootDir();
void SetPaperRootDir(const CString& folder);

// The practice state of the current homework: when its last practice was completed (seconds
// since the epoch; 0 when none in this run).
struct HomeworkPracticeState {
  std::int64_t lastCompleteTime = 0;
};
HomeworkPracticeState& GetHomeworkPracticeState();
