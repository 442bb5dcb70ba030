#pragma once
// Readers of the catalogue replies: each turns a reply body into the records its request stores.
// A reader returns false when the body does not parse, or when the list member it needs is
// missing (what the request then keeps or clears is the request's rule, see resource_util.h).
// Members of another kind read as "" or 0.
#include <optional>
#include <vector>

#include "client/core/cc_paper_items.h"
#include "client/core/study_records.h"
#include "client/db/set_column_table.h"
#include "platform/mfc/cstring.h"

namespace catalogue {

// "column": one row per second-level column of each first-level column (resId stored in each).
bool ReadColumnTree(const CString& body, const CString& resId, std::vector<SetColumnRow>& rows);
// "data" of the column-v2 reply.
bool ReadColumnsV2(const CString& body, const CString& resId, int tagId, std::vector<ColumnPtr>& list);
// "units" of the grade-and-unit practice.
bool ReadCcUnits(const CString& body, std::vector<std::shared_ptr<const CcPaperUnit>>& list);
// "set" with each set's "score".
bool ReadCcSets(const CString& body, std::vector<std::shared_ptr<const CcPaperSet>>& list);
// The structure reply: "audio_set" as compact JSON with its "base_url" (when present), and the
// questions of "set"."question" (when it is an array).
struct SetStructure {
  std::optional<CString> audioJson;
  CString baseUrl;
  std::optional<std::vector<LRQues>> questions;
};
bool ReadSetStructure(const CString& body, SetStructure& out);
// "books"; true (with an empty list) for a parsed body without them.
bool ReadBooks(const CString& body, std::vector<BookItem>& list);
// "data": an array of units or one unit object.
bool ReadUnits(const CString& body, std::vector<UnitItem>& list);
// "data" of the module list (unitId stored in each).
bool ReadModules(const CString& body, int unitId, std::vector<ModuleItem>& list);
bool ReadGrades(const CString& body, std::vector<GradeItem>& list);
bool ReadClasses(const CString& body, std::vector<ClassItem>& list);
bool ReadExpandModule(const CString& body, ExpandModule& out);

// "type" of the mark-type reply: entity id, order and mark type of each item.
struct MarkTypeEntry {
  CString entity;
  int order = 0;
  CString markType;
};
bool ReadMarkTypes(const CString& body, std::vector<MarkTypeEntry>& list);

}  // namespace catalogue
