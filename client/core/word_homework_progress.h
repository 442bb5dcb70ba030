#pragma once
// The word module's process-wide progress of the current word homework: two records (the
// first one is written after an attempt that completed the homework).
#include <mutex>

#include "platform/mfc/cstring.h"

struct WordHomeworkProgressRecord {
  int useTime = 0;
  double completeRate = 0;
  double scoreRate = 0;
  CString updateTime;
};

class WordHomeworkProgress {
 public:
  // index 0 or 1; any other index reads an empty record and writes nothing.
  static WordHomeworkProgressRecord Get(int index);
  static void Set(int index, const WordHomeworkProgressRecord& record);
  static void Clear();

 private:
  static std::mutex lock_;
  static WordHomeworkProgressRecord records_[2];
};
