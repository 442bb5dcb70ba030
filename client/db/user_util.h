#pragma once
// CUserUtil (a namespace): the logged-in student's resource items held in memory for the whole
// process (the resource map, keyed by item id and rebuilt from the service's list) and the
// active item among them. The service traffic's part is declared beside its sources in
// client/server: the account requests, display texts and per-account settings
// (user_account.h) and the activation of a resource item (activation.h).
//
// The map sits behind one lock; every lookup hands out copies, so a rebuild on another thread
// never pulls a row from under a reader.
#include <map>
#include <optional>
#include <vector>

#include "client/core/user_row.h"
#include "client/db/resource_tables.h"

namespace CUserUtil {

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
