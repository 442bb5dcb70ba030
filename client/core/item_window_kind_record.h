#pragma once
// The kind of the run's item window open now: "Practice", "Special", "Examine", "Listen" or
// "Symbol" (empty before the first opens). Each item window writes its kind when it opens and it
// stays until the next one opens; the item window's exit chooses its question and its return
// request by it, and the browser's page-call routing (the process message handler of the browser
// control, the page's client call) chooses the module window a page's call goes to. A field of the
// run's RunState (client/core/run_state.h), so it reaches what the state is handed to.
//
// Written on the UI thread, read on the browser's threads: the text sits behind its own lock and
// is read as a copy.
#include <string>

#include "platform/base/mutex.h"

class ItemWindowKindRecord {
 public:
  ItemWindowKindRecord() = default;
  ItemWindowKindRecord(const ItemWindowKindRecord&) = delete;
  ItemWindowKindRecord& operator=(const ItemWindowKindRecord&) = delete;

  std::string Kind() const {
    vek::MutexLock lock(lock_);
    return kind_;
  }
  void SetKind(const std::string& kind) {
    vek::MutexLock lock(lock_);
    kind_ = kind;
  }

 private:
  mutable vek::Mutex lock_;
  std::string kind_ GUARDED_BY(lock_);
};
