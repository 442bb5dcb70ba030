/*
 * Keeps tasks in a vector in arrival order and finds them by a linear walk, holding the lock for
 * the whole of each call. Find and First copy the shared pointer out under that lock, so a caller
 * can go on using an entry after another thread has erased it.
 */
#include "evalhost/mark_thread_list.h"

#include <algorithm>

namespace {

template <class List>
auto FindIn(List& entries, const std::string& id) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == id; });
}

}  // namespace

bool MarkThreadList::Insert(const std::string& id, Entry entry) {
  vek::MutexLock g(lock_);
  // The check and the insertion share one lock hold, so two threads adding the same id cannot both
  // succeed.
  if (FindIn(entries_, id) != entries_.end()) return false;
  entries_.emplace_back(id, std::move(entry));
  return true;
}

MarkThreadList::Entry MarkThreadList::Find(const std::string& id) const {
  vek::MutexLock g(lock_);
  const auto it = FindIn(entries_, id);
  return it == entries_.end() ? nullptr : it->second;
}

MarkThreadList::Entry MarkThreadList::First() const {
  vek::MutexLock g(lock_);
  return entries_.empty() ? nullptr : entries_.front().second;
}

bool MarkThreadList::Erase(const std::string& id) {
  vek::MutexLock g(lock_);
  const auto it = FindIn(entries_, id);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void MarkThreadList::Clear() {
  vek::MutexLock g(lock_);
  entries_.clear();
}

void MarkThreadList::EraseCancellable() {
  vek::MutexLock g(lock_);
  // remove_if keeps the order of the entries that stay, so First still gives the oldest: from A,
  // B, C with only B cancellable, A, C remains.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const auto& e) { return e.second->Task->CanCancel == "1"; }),
                 entries_.end());
}

std::size_t MarkThreadList::Size() const {
  vek::MutexLock g(lock_);
  return entries_.size();
}

void MarkThreadList::ForEach(const std::function<void(const std::string&, MarkThreadInfo&)>& fn) const {
  vek::MutexLock g(lock_);
  for (const auto& [id, entry] : entries_) fn(id, *entry);
}
