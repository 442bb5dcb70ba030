#pragma once
// A word homework's score details ("g/homework/score-detail") as the homework page's preparation
// last took them: it empties them before it asks and keeps what a successful reply carried. The
// run's store is one of its word stores (WordStores::scoreDetails, AppContext::words), handed by
// reference; tests make their own.
#include <memory>
#include <vector>

#include "client/server/score_records.h"
#include "platform/base/mutex.h"

class HomeworkScoreDetails {
 public:
  using Attempts = std::vector<std::shared_ptr<HomeworkDetailRecord>>;
  void Clear();
  void Set(Attempts attempts);
  Attempts Get() const;

 private:
  mutable vek::Mutex lock_;
  Attempts attempts_ GUARDED_BY(lock_);
};
