#pragma once
// CUserUtil (a namespace): the free forms of the account's resource rows (ResourceRows,
// client/db/resource_rows.h) for the readers not handed the run's object yet (the files
// scripts/one_place_check.py lists in RESOURCE_ROWS_READERS, with why). They read the run's
// object the start-up installs before the first window; with none installed, a set of their own
// whose active item is the account's through VekGlobal's accessors. The service traffic's part is
// declared beside its sources in client/server: the account requests, display texts and
// per-account settings (user_account.h) and the activation of a resource item (activation.h).
// Interim: each listed reader takes the run's ResourceRows from the services it is handed (H3).
#include <map>
#include <optional>
#include <vector>

#include "client/core/user_row.h"
#include "client/db/resource_tables.h"

class ResourceRows;

namespace CUserUtil {

// The run's rows (null: back to the set of their own); they outlive every free read.
void InstallResourceRows(ResourceRows* rows);

// Stores the row under the id (replacing a row stored there).
void PutResourceRow(const CString& id, const ResourceRow& row);
// Replaces the whole map in one step.
void ReplaceResourceRows(std::map<CString, ResourceRow> rows);
void ClearResourceRows();
std::optional<ResourceRow> FindUserInfo(const CString& id);
// The entries whose id is neither "" nor "0".
int CountResourceRows();
// The rows whose id is not empty, in id order.
std::vector<ResourceRow> GetResourceRows();
// The row of the active item (the active account's CurResItemID); the default row (empty
// texts, zero numbers but CanAddClass and mistake_support 1) when the map has none.
ResourceRow GetCurrentUserInfo();
// Stores the row under its id and makes that id the active item.
void SetCurrentUserInfo(const ResourceRow& row);
// Empties the map and clears the active item id.
void ClearCurrentUserInfo();
// The active item's row exists and its class name, trimmed (and kept trimmed), is not empty.
bool HasClass();
CString GetResourceIdOf(const CString& id);
CString GetParentIdOf(const CString& id);
// The sibling of the active item (same ParentID) for the student's grade: the last in id order
// whose grade_id is the active row's class_grade_id (when it has a class number) or its
// grade_id_record; without a match the map's row of the family's first stored entry; none
// without siblings.
std::optional<ResourceRow> GetGradeResource();
// The map's row of the first stored ResourceList entry of the active item's family.
std::optional<ResourceRow> GetFirstChildResource();

}  // namespace CUserUtil
