#pragma once
// The practice statistics recorder: the practice windows tell it when a work item was started
// (kind 1 item windows of tests, practice and phonetic symbols, 2 the read-write home and
// selection windows, 4 the essay practice window with the essay id). This client keeps no
// practice statistics, so recording does nothing.
#include "platform/mfc/cstring.h"

class PracticeStatRecorder {
 public:
  // The one recorder of the process; its construction is thread-safe.
  static PracticeStatRecorder* GetInstance();
  void Record(int kind, const CString& text);
  // A work item started, known by a text only (the practice and listening item windows).
  void RecordText(const CString& text);

 private:
  PracticeStatRecorder() = default;
  int m_kind = 0;
  unsigned char m_block[16] = {};
  CString m_text;
  int m_count = 0;
  int m_flags = 0;
};
