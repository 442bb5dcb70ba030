#include "client/practice/textbook/practice_stat_recorder.h"

PracticeStatRecorder* PracticeStatRecorder::GetInstance() {
  static PracticeStatRecorder instance;
  return &instance;
}

void PracticeStatRecorder::Record(int, const CString&) {}

void PracticeStatRecorder::RecordText(const CString&) {}
