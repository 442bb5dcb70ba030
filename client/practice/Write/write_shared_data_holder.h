#pragma once
// WriteSharedData: the run's holder of the read-write windows' shared record (AppContext::
// writeShared). The code that opens a paper (the homework preparation, the wrongbook's mistake,
// the home page and the selection) publishes a record; the windows opened next, their handlers and
// jobs read it. The preparation worker and the UI thread both use it: the pointer is swapped and
// copied under the holder's lock, and a reader keeps the copy it took.
#include <functional>
#include <memory>

#include "client/practice/Write/write_shared_data.h"
#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class WriteSharedData {
 public:
  // The shared record: a new one when `recreate` is set or there is none.
  std::shared_ptr<RWDataStruct::UISharedData> Current(bool recreate);
  // Replaces the shared record as a whole (a filled record published at once: readers keep the
  // copy they hold).
  void Replace(std::shared_ptr<RWDataStruct::UISharedData> data);
  // Publishes a copy of the shared record with the change applied (the homework record is shared
  // with the copy).
  void Update(const std::function<void(RWDataStruct::UISharedData&)>& change);
  // After a homework went in: its row read back (over the shared record) and published with the
  // submitted flag, its completion, points, submit time and the record itself.
  void TakeSubmitted(const CString& homeworkId);

 private:
  vek::Mutex lock_;
  std::shared_ptr<RWDataStruct::UISharedData> shared_ GUARDED_BY(lock_);
};
