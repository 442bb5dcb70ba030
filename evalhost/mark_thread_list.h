#pragma once
// The accepted, unfinished scoring tasks in the order they arrived, found by id, behind one lock
// of their own. Entries are shared with their workers, so removing one never
// pulls the flags from under a worker that still polls them.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evalhost/mark_thread_info.h"
#include "platform/base/mutex.h"

class MarkThreadList {
 public:
  using Entry = std::shared_ptr<MarkThreadInfo>;

  // False (nothing inserted) when the id is listed already.
  bool Insert(const std::string& id, Entry entry);
  Entry Find(const std::string& id) const;
  // The entry that arrived first, or null.
  Entry First() const;
  bool Erase(const std::string& id);
  void Clear();
  // Removes the entries whose cancancel is exactly "1".
  void EraseCancellable();
  std::size_t Size() const;
  bool Empty() const { return Size() == 0; }
  // Calls fn for every entry, in arrival order, under the lock (fn must not use the list).
  void ForEach(const std::function<void(const std::string& id, MarkThreadInfo& info)>& fn) const;

 private:
  mutable vek::Mutex lock_;
  // A few tasks at a time: kept in arrival order, looked up by walking them.
  std::vector<std::pair<std::string, Entry>> entries_ GUARDED_BY(lock_);
};
