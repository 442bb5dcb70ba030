#pragma once
// The column-mark map: a map from a column text to a number, one per run (AppContext::columnMarks),
// handed through the request services (JobServices::Requests::columnMarks); emptied when the sets
// of the active resource are cleared.
#include <cstddef>
#include <map>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class CColumnMarks {
 public:
  void Set(const CString& column, int mark);
  // The mark of the column; 0 when it has none.
  int Get(const CString& column) const;
  std::size_t Count() const;
  void Clear();

 private:
  mutable vek::Mutex lock_;
  std::map<CString, int> marks_ GUARDED_BY(lock_);
};
