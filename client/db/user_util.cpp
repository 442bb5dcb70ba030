#include "client/db/user_util.h"

#include "client/core/vek_global.h"
#include "platform/base/mutex.h"

namespace {

vek::Mutex g_lock;
std::map<CString, ResourceRow>& Rows() REQUIRES(g_lock) {
  static auto* rows = new std::map<CString, ResourceRow>;  // read by jobs that may outlive main
  return *rows;
}

const ResourceRow& DefaultRow() {
  static const ResourceRow& row = *new ResourceRow;  // read by jobs that may outlive main
  return row;
}

}  // namespace

void CUserUtil::PutResourceRow(const CString& id, const ResourceRow& row) {
  vek::MutexLock lock(g_lock);
  Rows()[id] = row;
}

void CUserUtil::ReplaceResourceRows(std::map<CString, ResourceRow> rows) {
  vek::MutexLock lock(g_lock);
  Rows().swap(rows);
}

void CUserUtil::ClearResourceRows() {
  vek::MutexLock lock(g_lock);
  Rows().clear();
}

std::optional<ResourceRow> CUserUtil::FindUserInfo(const CString& id) {
  vek::MutexLock lock(g_lock);
  auto it = Rows().find(id);
  if (it == Rows().end()) return std::nullopt;
  return it->second;
}

int CUserUtil::CountResourceRows() {
  vek::MutexLock lock(g_lock);
  int count = 0;
  for (const auto& [id, row] : Rows()) {
    if (!id.IsEmpty() && id != "0") ++count;
  }
  return count;
}

std::vector<ResourceRow> CUserUtil::GetResourceRows() {
  vek::MutexLock lock(g_lock);
  std::vector<ResourceRow> rows;
  for (const auto& [id, row] : Rows()) {
    if (!id.IsEmpty()) rows.push_back(row);
  }
  return rows;
}

ResourceRow CUserUtil::GetCurrentUserInfo() {
  const CString active = VekGlobal::ActiveResourceItemId();
  std::optional<ResourceRow> row = FindUserInfo(active);
  return row ? *row : DefaultRow();
}

void CUserUtil::SetCurrentUserInfo(const ResourceRow& row) {
  PutResourceRow(row.ID, row);
  VekGlobal::SetActiveResourceItemId(row.ID);
}

void CUserUtil::ClearCurrentUserInfo() {
  ClearResourceRows();
  VekGlobal::SetActiveResourceItemId("");
}

bool CUserUtil::HasClass() {
  const CString active = VekGlobal::ActiveResourceItemId();
  vek::MutexLock lock(g_lock);
  auto it = Rows().find(active);
  if (it == Rows().end()) return false;
  it->second.ClassName.Trim();
  return !it->second.ClassName.IsEmpty();
}

CString CUserUtil::GetResourceIdOf(const CString& id) {
  std::optional<ResourceRow> row = FindUserInfo(id);
  return row ? row->ResID : CString();
}

CString CUserUtil::GetParentIdOf(const CString& id) {
  std::optional<ResourceRow> row = FindUserInfo(id);
  return row ? row->ParentID : CString();
}

std::optional<ResourceRow> CUserUtil::GetGradeResource() {
  const ResourceRow active = GetCurrentUserInfo();
  const CString& parent = active.ParentID;
  const int key = active.ClassID.IsEmpty() ? active.grade_id_record : active.class_grade_id;
  bool sibling = false;
  std::optional<ResourceRow> match;
  {
    vek::MutexLock lock(g_lock);
    for (const auto& [id, row] : Rows()) {
      if (row.ParentID != parent) continue;
      sibling = true;
      if (row.grade_id == key) match = row;
    }
  }
  if (match || !sibling) return match;
  return FindUserInfo(CResourceListTable::getFirstChild(parent).ID);
}

std::optional<ResourceRow> CUserUtil::GetFirstChildResource() {
  const ResourceRow first = CResourceListTable::getFirstChild(GetCurrentUserInfo().ParentID);
  // A family without stored entries has no first child (an id "" is not an entry).
  if (first.ID.IsEmpty()) return std::nullopt;
  return FindUserInfo(first.ID);
}
