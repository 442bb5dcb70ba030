#pragma once
// The accepted, unfinished scoring tasks by id (ids compare as bytes: "10" comes before "9"),
// behind one lock of their own. Entries are shared with their workers, so removing one never
// pulls the flags from under a worker that still polls them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "evalhost/mark_thread_info.h"

class MarkThreadList {
 public:
  using Entry = std::shared_ptr<MarkThreadInfo>;

  // False (nothing inserted) when the id is listed already.
  bool Insert(const std::string& id, Entry entry);
  Entry Find(const std::string& id) const;
  // The entry with the smallest id, or null.
  Entry First() const;
  bool Erase(const std::string& id);
  void Clear();
  // Removes the entries whose cancancel is exactly "1".
  void EraseCancellable();
  std::size_t Size() const;
  bool Empty() const { return Size() == 0; }
  // Calls fn for every entry under the lock (fn must not use the list).
  void ForEach(const std::function<void(const std::string& id, MarkThreadInfo& info)>& fn) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, Entry> entries_;
};
