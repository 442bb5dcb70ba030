#pragma once
// ResourceRows: the signed-in account's resource items of one run, held in memory (keyed by item
// id and rebuilt from the service's list) and the active item among them, whose id is the
// account's CurResItemID in the run's signed-in session it is handed. The run's application
// context owns the one object (AppContext::resourceRows, made beside its session); the job
// services carry it (JobServices::Accounts::rows, Requests::rows) to the windows, pages,
// controllers and jobs that read it.
//
// The rows sit behind one lock; every lookup hands out copies, so a rebuild on another thread
// never pulls a row from under a reader.
#include <map>
#include <optional>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_tables.h"
#include "platform/base/mutex.h"

class ResourceRows {
 public:
  // The active item's id is read from and written to the session (null: none is active and a
  // new active id is not kept); the session outlives the rows.
  explicit ResourceRows(SignedInSessionRecord* session) : session_(session) {}
  virtual ~ResourceRows() = default;
  ResourceRows(const ResourceRows&) = delete;
  ResourceRows& operator=(const ResourceRows&) = delete;

  // The rows the services carry; not filled (or no services): an empty set that keeps nothing
  // written to it (lookups find nothing, the current row is the default row).
  static ResourceRows& Of(const JobServices::Accounts& accounts);
  static ResourceRows& Of(const JobServices::Requests& requests);
  static ResourceRows& Of(const JobServices& services) { return Of(services.accounts); }
  static ResourceRows& Of(const JobServices* services);

  // Stores the row under the id (replacing a row stored there).
  void PutResourceRow(const CString& id, const ResourceRow& row);
  // Replaces all rows in one step.
  void ReplaceResourceRows(std::map<CString, ResourceRow> rows);
  void ClearResourceRows();
  std::optional<ResourceRow> FindUserInfo(const CString& id) const;
  // The entries whose id is neither "" nor "0".
  int CountResourceRows() const;
  // The rows whose id is not empty, in id order.
  std::vector<ResourceRow> GetResourceRows() const;
  // The row of the active item; the default row (empty texts, zero numbers but CanAddClass and
  // mistake_support 1) when there is none.
  ResourceRow GetCurrentUserInfo() const;
  // Stores the row under its id and makes that id the active item.
  void SetCurrentUserInfo(const ResourceRow& row);
  // Empties the rows and clears the active item id.
  void ClearCurrentUserInfo();
  // The active item's row exists and its class name, trimmed (and kept trimmed), is not empty.
  bool HasClass();
  CString GetResourceIdOf(const CString& id) const;
  CString GetParentIdOf(const CString& id) const;
  // The sibling of the active item (same ParentID) for the student's grade: the last in id order
  // whose grade_id is the active row's class_grade_id (when it has a class number) or its
  // grade_id_record; without a match the row of the family's first stored entry; none without
  // siblings.
  std::optional<ResourceRow> GetGradeResource() const;
  // The row of the first stored ResourceList entry of the active item's family.
  std::optional<ResourceRow> GetFirstChildResource() const;

 protected:
  // The active item's id and its change (the session's CurResItemID).
  virtual CString ActiveItemId() const;
  virtual void SetActiveItemId(const CString& id);

 private:
  struct Detached {};
  // The empty set of Of: writes go nowhere.
  explicit ResourceRows(Detached) : session_(nullptr), keeps_(false) {}
  static ResourceRows& None();

  SignedInSessionRecord* const session_;
  const bool keeps_ = true;
  mutable vek::Mutex lock_;
  std::map<CString, ResourceRow> rows_ GUARDED_BY(lock_);
};
