#pragma once
// The practice statistics recorder: the practice windows tell it when a work item was started
// (kind 1 item windows of tests, practice and phonetic symbols, 2 the read-write home and
// selection windows, 4 the essay practice window with the essay id). This client keeps no
// practice statistics, so recording does nothing and the recorder holds nothing: a window makes
// one where it tells it.
#include "platform/mfc/cstring.h"

class PracticeStatRecorder {
 public:
  void Record(int kind, const CString& text) const;
  // A work item started, known by a text only (the practice and listening item windows).
  void RecordText(const CString& text) const;
};
