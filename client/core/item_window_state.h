#pragma once
// Process-wide values that the item windows share (UI thread only).

#include "platform/mfc/cstring.h"

// Set while a homework's results are being reviewed: the item windows then hide the use-time
// label and the history-score buttons and show the bottom panel with the redo button. Cleared
// when a practice or a redo starts and by the homework flow.
extern bool HomeworkReviewMode;
