#pragma once
// The practice statistics recorder: the practice windows tell it when a paper was practised.
// This client keeps no practice statistics, so recording does nothing.
// Interim: the statistics recorder of the essay feature (ES2) gives recording its work.
#include "platform/mfc/cstring.h"

class PracticeStatRecorder {
 public:
  static PracticeStatRecorder* GetInstance();
  // Records a practice of the paper: nothing is kept.
  void Record(const CString& paperPubNo);

 private:
  PracticeStatRecorder() = default;
};
