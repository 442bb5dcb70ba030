#include "evalhost/mark_thread_list.h"

bool MarkThreadList::Insert(const std::string& id, Entry entry) {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.emplace(id, std::move(entry)).second;
}

MarkThreadList::Entry MarkThreadList::Find(const std::string& id) const {
  std::lock_guard<std::mutex> g(lock_);
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second;
}

MarkThreadList::Entry MarkThreadList::First() const {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.empty() ? nullptr : entries_.begin()->second;
}

bool MarkThreadList::Erase(const std::string& id) {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.erase(id) != 0;
}

void MarkThreadList::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  entries_.clear();
}

void MarkThreadList::EraseCancellable() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second->Task->CanCancel == "1")
      it = entries_.erase(it);
    else
      ++it;
  }
}

std::size_t MarkThreadList::Size() const {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.size();
}

void MarkThreadList::ForEach(const std::function<void(const std::string&, MarkThreadInfo&)>& fn) const {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& [id, entry] : entries_) fn(id, *entry);
}
