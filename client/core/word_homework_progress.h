#pragma once
// The word module's process-wide progress of the current word homework: two records (the
// first one is written after an attempt that completed the homework). The word module's set of
// the homework follows each record written (its listener, installed with its homework feed): the
// pass a result window shows then carries the synchronised attempt's rates and times.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

struct WordHomeworkProgressRecord {
  int useTime = 0;
  double completeRate = 0;
  double scoreRate = 0;
  CString updateTime;
  CString homeworkId;  // the homework the attempt belongs to
};

class WordHomeworkProgress {
 public:
  // index 0 or 1; any other index reads an empty record and writes nothing.
  static WordHomeworkProgressRecord Get(int index);
  static void Set(int index, const WordHomeworkProgressRecord& record);
  static void Clear();
  // Called after a record is written (outside the lock), with its index; empty: none.
  using Listener = std::function<void(int index, const WordHomeworkProgressRecord& record)>;
  static void SetListener(Listener listener);

 private:
  static vek::Mutex lock_;
  static WordHomeworkProgressRecord records_[2] GUARDED_BY(lock_);
  static Listener listener_ GUARDED_BY(lock_);
};
