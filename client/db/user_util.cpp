/*
 * Forwards each free function to one ResourceRows object that Rows() picks at the time of the
 * call. Start-up can install the run's object; until then, or after null is installed, a private
 * fallback set answers. The two sets are separate, so rows put into one do not appear in the other
 * after a switch.
 */
#include "client/db/user_util.h"

#include <atomic>

#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"

namespace {

// The set of their own: the active item is the account's of VekGlobal's accessors.
class AccessorRows final : public ResourceRows {
 public:
  // The base gets no object here; the two overrides below supply the active item id instead.
  AccessorRows() : ResourceRows(nullptr) {}

 protected:
  CString ActiveItemId() const override { return VekGlobal::ActiveResourceItemId(); }
  void SetActiveItemId(const CString& id) override { VekGlobal::SetActiveResourceItemId(id); }
};

std::atomic<ResourceRows*> g_installed{nullptr};

ResourceRows& Rows() {
  static AccessorRows& own = *new AccessorRows;  // read by jobs that may outlive main
  // Loaded once into a local, so an install of null on another thread cannot slip in between the
  // test and the use.
  ResourceRows* installed = g_installed.load();
  return installed != nullptr ? *installed : own;
}

}  // namespace

// Only the pointer is stored: nothing is copied or deleted, and the caller keeps ownership of both
// the old and the new object.
void CUserUtil::InstallResourceRows(ResourceRows* rows) { g_installed.store(rows); }

void CUserUtil::PutResourceRow(const CString& id, const ResourceRow& row) { Rows().PutResourceRow(id, row); }
void CUserUtil::ReplaceResourceRows(std::map<CString, ResourceRow> rows) {
  Rows().ReplaceResourceRows(std::move(rows));
}
void CUserUtil::ClearResourceRows() { Rows().ClearResourceRows(); }
std::optional<ResourceRow> CUserUtil::FindUserInfo(const CString& id) { return Rows().FindUserInfo(id); }
int CUserUtil::CountResourceRows() { return Rows().CountResourceRows(); }
std::vector<ResourceRow> CUserUtil::GetResourceRows() { return Rows().GetResourceRows(); }
ResourceRow CUserUtil::GetCurrentUserInfo() { return Rows().GetCurrentUserInfo(); }
void CUserUtil::SetCurrentUserInfo(const ResourceRow& row) { Rows().SetCurrentUserInfo(row); }
void CUserUtil::ClearCurrentUserInfo() { Rows().ClearCurrentUserInfo(); }
bool CUserUtil::HasClass() { return Rows().HasClass(); }
CString CUserUtil::GetResourceIdOf(const CString& id) { return Rows().GetResourceIdOf(id); }
CString CUserUtil::GetParentIdOf(const CString& id) { return Rows().GetParentIdOf(id); }
std::optional<ResourceRow> CUserUtil::GetGradeResource() { return Rows().GetGradeResource(); }
std::optional<ResourceRow> CUserUtil::GetFirstChildResource() { return Rows().GetFirstChildResource(); }
