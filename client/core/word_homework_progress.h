#pragma once
// The progress of the current word homework: two records (the first one is written after an
// attempt that completed the homework). The word module's set of the homework follows each record
// written (its listener, installed with its homework feed): the pass a result window shows then
// carries the synchronised attempt's rates and times. The run's progress is one of its word stores
// (WordStores::progress, AppContext::words): the score synchronisation writes it through the
// request services it is handed (JobServices::Requests::wordProgress); tests make their own.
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
  WordHomeworkProgressRecord Get(int index) const;
  void Set(int index, const WordHomeworkProgressRecord& record);
  void Clear();
  // Called after a record is written (outside the lock), with its index; empty: none.
  using Listener = std::function<void(int index, const WordHomeworkProgressRecord& record)>;
  void SetListener(Listener listener);

 private:
  mutable vek::Mutex lock_;
  WordHomeworkProgressRecord records_[2] GUARDED_BY(lock_);
  Listener listener_ GUARDED_BY(lock_);
};
