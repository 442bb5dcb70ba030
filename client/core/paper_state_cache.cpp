#include "client/core/paper_state_cache.h"

std::optional<PaperStateCache::Entry> PaperStateCache::Find(const CString& paperId) const {
  vek::MutexLock lock(lock_);
  auto it = entries_.find(paperId);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void PaperStateCache::Store(const CString& paperId, int state, std::string layout) {
  vek::MutexLock lock(lock_);
  entries_[paperId] = Entry{state, std::move(layout)};
}

int PaperStateCache::CheckAndStore(const CString& paperId, std::string layout, const std::function<int()>& check) {
  vek::MutexLock lock(lock_);
  const int state = check();
  entries_[paperId] = Entry{state, std::move(layout)};
  return state;
}

void PaperStateCache::Clear() {
  vek::MutexLock lock(lock_);
  entries_.clear();
}
