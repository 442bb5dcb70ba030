/*
 * Keeps the run's resource items in one map behind one lock and hands them out by value, while the
 * active item's id lives apart in the session. Questions about the active item therefore take two
 * steps: read the id, then look up its row. The family lookups use the ResourceList table only to
 * learn which entry comes first, and then return the row held in memory. Callers without rows
 * share one detached object that drops what is stored in it.
 */
#include "client/db/resource_rows.h"

ResourceRows& ResourceRows::None() {
  static ResourceRows& none = *new ResourceRows(Detached{});  // read by jobs that may outlive main
  return none;
}

ResourceRows& ResourceRows::Of(const JobServices::Accounts& accounts) {
  return accounts.rows != nullptr ? *accounts.rows : None();
}

ResourceRows& ResourceRows::Of(const JobServices::Requests& requests) {
  return requests.rows != nullptr ? *requests.rows : None();
}

ResourceRows& ResourceRows::Of(const JobServices* services) {
  return services != nullptr ? Of(services->accounts) : Of(JobServices::Accounts());
}

CString ResourceRows::ActiveItemId() const { return session_ != nullptr ? session_->ResourceItemId() : CString(); }

void ResourceRows::SetActiveItemId(const CString& id) {
  if (session_ != nullptr) session_->SetResourceItemId(id);
}

void ResourceRows::PutResourceRow(const CString& id, const ResourceRow& row) {
  // The detached set is shared by unrelated callers, so a row kept here would turn up in another
  // caller's lookups.
  if (!keeps_) return;
  vek::MutexLock lock(lock_);
  rows_[id] = row;
}

void ResourceRows::ReplaceResourceRows(std::map<CString, ResourceRow> rows) {
  if (!keeps_) return;
  vek::MutexLock lock(lock_);
  // After the swap the old rows sit in the by-value parameter, which is destroyed after the lock
  // has been released.
  rows_.swap(rows);
}

void ResourceRows::ClearResourceRows() {
  vek::MutexLock lock(lock_);
  rows_.clear();
}

std::optional<ResourceRow> ResourceRows::FindUserInfo(const CString& id) const {
  vek::MutexLock lock(lock_);
  auto it = rows_.find(id);
  if (it == rows_.end()) return std::nullopt;
  return it->second;
}

int ResourceRows::CountResourceRows() const {
  vek::MutexLock lock(lock_);
  int count = 0;
  for (const auto& [id, row] : rows_) {
    // With the ids "", "0" and "12" the count is 1, while GetResourceRows returns two rows, since
    // it leaves out the empty id only.
    if (!id.IsEmpty() && id != "0") ++count;
  }
  return count;
}

std::vector<ResourceRow> ResourceRows::GetResourceRows() const {
  vek::MutexLock lock(lock_);
  std::vector<ResourceRow> rows;
  for (const auto& [id, row] : rows_) {
    if (!id.IsEmpty()) rows.push_back(row);
  }
  return rows;
}

ResourceRow ResourceRows::GetCurrentUserInfo() const {
  std::optional<ResourceRow> row = FindUserInfo(ActiveItemId());
  return row ? *row : ResourceRow();
}

void ResourceRows::SetCurrentUserInfo(const ResourceRow& row) {
  // The row goes in before the id changes, so a reader who sees the new id also finds its row.
  PutResourceRow(row.ID, row);
  if (keeps_) SetActiveItemId(row.ID);
}

void ResourceRows::ClearCurrentUserInfo() {
  ClearResourceRows();
  if (keeps_) SetActiveItemId("");
}

bool ResourceRows::HasClass() {
  // Read before locking, so that the virtual call runs outside lock_.
  const CString active = ActiveItemId();
  vek::MutexLock lock(lock_);
  auto it = rows_.find(active);
  if (it == rows_.end()) return false;
  // Trim changes the stored row itself, which is why this method is not const and needs the lock
  // for a write.
  it->second.ClassName.Trim();
  return !it->second.ClassName.IsEmpty();
}

CString ResourceRows::GetResourceIdOf(const CString& id) const {
  std::optional<ResourceRow> row = FindUserInfo(id);
  return row ? row->ResID : CString();
}

CString ResourceRows::GetParentIdOf(const CString& id) const {
  std::optional<ResourceRow> row = FindUserInfo(id);
  return row ? row->ParentID : CString();
}

std::optional<ResourceRow> ResourceRows::GetGradeResource() const {
  const ResourceRow active = GetCurrentUserInfo();
  const CString& parent = active.ParentID;
  // A row with ClassID "31" and class_grade_id 8 searches for 8; one with an empty ClassID and
  // grade_id_record 7 searches for 7.
  const int key = active.ClassID.IsEmpty() ? active.grade_id_record : active.class_grade_id;
  bool sibling = false;
  std::optional<ResourceRow> match;
  {
    // FindUserInfo below takes lock_ itself, so this scope has to close before the fallback runs.
    vek::MutexLock lock(lock_);
    for (const auto& [id, row] : rows_) {
      if (row.ParentID != parent) continue;
      sibling = true;
      if (row.grade_id == key) match = row;
    }
  }
  if (match || !sibling) return match;
  return FindUserInfo(CResourceListTable::getFirstChild(parent).ID);
}

std::optional<ResourceRow> ResourceRows::GetFirstChildResource() const {
  const ResourceRow first = CResourceListTable::getFirstChild(GetCurrentUserInfo().ParentID);
  // A family without stored entries has no first child (an id "" is not an entry).
  if (first.ID.IsEmpty()) return std::nullopt;
  // An entry that is in the table but not in memory also gives an empty result.
  return FindUserInfo(first.ID);
}
