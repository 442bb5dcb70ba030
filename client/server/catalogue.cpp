// The catalogue requests of the study pages: columns, units, sets and their structures, books,
// modules, grades, extra modules and classes of the active resource item. The replies are read
// by client/server/catalogue_reply.cpp.
#include "client/server/catalogue.h"

#include "client/core/cc_paper_items.h"
#include "client/core/request_param.h"
#include "client/core/study_context.h"
#include "client/core/job_services.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/resource_rows.h"
#include "client/server/catalogue_reply.h"

namespace {

// Sends the request; the reply code (-1 when none came back), the body in body.
int Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, CString& body) {
  // Send's own result is dropped: callers judge by the code, which keeps its -1 unless a reply
  // sets it. The message text is not passed on.
  CString message;
  int code = -1;
  requests.Send(route, params, body, code, message);
  return code;
}

// Starts a parameter list that the caller then extends; the token is read at that moment, so build
// the list anew for each request.
std::vector<CString> TokenFirst(const JobServices::Requests& requests) {
  std::vector<CString> params;
  AddRequestParam(params, "token", requests.Token());
  return params;
}

// A given id wins; only an empty one falls back to the active resource item. The result is a copy,
// so it stays the same while a request runs.
CString ActiveResId(const JobServices::Requests& requests, const CString& resId) {
  return resId.IsEmpty() ? ResourceRows::Of(requests).GetCurrentUserInfo().ResID : resId;
}
CString ParentResId(const JobServices::Requests& requests, const CString& parentResId) {
  return parentResId.IsEmpty() ? ResourceRows::Of(requests).GetCurrentUserInfo().ParentResID : parentResId;
}
// With a book id: the book's resource, else the active item's.
CString BookResId(const JobServices::Requests& requests, const CString& resId, int bookId, const CStudyContext& study) {
  // Three steps, the first hit wins. With no resId and book 12 known to the study context under
  // resource "88", the result is "88"; if the context has no resource for that book, it is the
  // active item's ResID.
  if (!resId.IsEmpty()) return resId;
  const CString book = study.GetBookResourceId(bookId);
  return book.IsEmpty() ? ResourceRows::Of(requests).GetCurrentUserInfo().ResID : book;
}

// The request with the parent resource id only.
int SendParent(const JobServices::Requests& requests, const char* route, const CString& parentResId, CString& body) {
  std::vector<CString> params = TokenFirst(requests);
  // An empty parentResId means the active item's parent, so the callers below can pass their
  // argument on unchecked.
  AddRequestParam(params, "parent_resource_id", ParentResId(requests, parentResId));
  return Send(requests, route, params, body);
}

}  // namespace

int CResourceUtil::GetColumns(const JobServices::Requests& requests, const CString& resIdIn) {
  // Resolved once, before the request, so that the question, the delete and the inserted rows all
  // use the same id even if the active item changes while the reply is awaited.
  const CString resId = ActiveResId(requests, resIdIn);
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "resource_id", resId);
  AddRequestParam(params, "version", "1");
  AddRequestParam(params, "combine_text", 1);
  CString body, message;
  int code = -1;
  if (!requests.Send("m/set/column", params, body, code, message)) return -1;
  if (code != 0) return code;
  // Reached only with code 0, so a failed request leaves the stored columns alone. The delete must
  // come before the inserts: it makes the reply replace the resource's columns and not add to
  // them.
  CSetColumnTable::deleteResource(resId);
  std::vector<SetColumnRow> rows;
  catalogue::ReadColumnTree(body, resId, rows);
  for (const SetColumnRow& row : rows) CSetColumnTable::insertRow(row);
  return code;
}

int CResourceUtil::GetColumnsV2(const JobServices::Requests& requests, const CString& resIdIn, int tagId, CStudyContext& study) {
  const CString resId = ActiveResId(requests, resIdIn);
  std::vector<CString> params = TokenFirst(requests);
  AddRequestParam(params, "resource_id", resId);
  AddRequestParam(params, "tag_id", tagId);
  CString body;
  const int code = Send(requests, "g/set/column-v2", params, body);
  std::vector<ColumnPtr> list;
  // The context is changed only after the body has been read in full, under the tag and the
  // resolved id that were asked for. An unreadable body leaves the old columns but still returns
  // 0, so a 0 tells that the service answered well, not that the columns are new.
  if (code == 0 && catalogue::ReadColumnsV2(body, resId, tagId, list)) {
    study.SetColumns(tagId, resId, std::move(list));
  }
  return code;
}

int CResourceUtil::GetUnitList(const JobServices::Requests& requests, int project) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "resource_id", ResourceRows::Of(requests).GetCurrentUserInfo().ResID);
  CString projectText;
  projectText.Format("%d", project);
  AddRequestParam(params, "project", projectText);
  CString body;
  const int code = Send(requests, "g/resource/unit/list", params, body);
  std::vector<std::shared_ptr<const CcPaperUnit>> list;
  // Units are kept only where the services carry a ccPaper; without one the reply is read and
  // dropped, and the code is returned all the same.
  if (code == 0 && catalogue::ReadCcUnits(body, list) && requests.ccPaper != nullptr) {
    requests.ccPaper->SetUnits(std::move(list));
  }
  return code;
}

int CResourceUtil::GetSetList(const JobServices::Requests& requests, int unitId, const CString& columnId) {
  // One copy of the active row serves both the request and the saved rows, so the sets are stored
  // under the resource they were asked for.
  const ResourceRow active = ResourceRows::Of(requests).GetCurrentUserInfo();
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "unit_id", unitId);
  AddRequestParam(params, "column_id", columnId);
  AddRequestParam(params, "resource_id", active.ResID);
  AddRequestParam(params, "parent_account_id", active.ParentID);
  CString body;
  const int code = Send(requests, "g/resource/set-list", params, body);
  std::vector<std::shared_ptr<const CcPaperSet>> list;
  if (code != 0 || !catalogue::ReadCcSets(body, list)) return code;
  // This loop has to run before SetSets, which is given the list by move. The rows are saved even
  // when there is no ccPaper. For sets of columns "7", "3" and "7", two rows are saved, while
  // ccPaper gets all three sets.
  for (const auto& set : list) {
    if (set->column_id != "7") continue;
    // Column 7's sets are listed in ResourceDetail, rewritten with these values only.
    ResourceDetailRow row;
    row.ResID = active.ResID;
    row.PaperPubNo = set->id;
    row.PaperName = set->name;
    row.Type = "1";
    row.Show = 0;
    CResourceDetailTable::saveRow(&row);
  }
  if (requests.ccPaper != nullptr) requests.ccPaper->SetSets(std::move(list));
  return code;
}

int CResourceUtil::GetSetStruct(const JobServices::Requests& requests, const CString& setId, int type) {
  std::vector<CString> params = TokenFirst(requests);
  AddRequestParam(params, "set_id", setId);
  AddRequestParam(params, "type", type);
  CString body;
  const int code = Send(requests, "g/set/struct-v2", params, body);
  catalogue::SetStructure structure;
  // A reply can carry an audio structure, questions, both or neither; the two parts below are
  // handled independently, the first going to the resource table and the second to ccPaper.
  if (code != 0 || !catalogue::ReadSetStructure(body, structure)) return code;
  ResourceDetailRow row;
  // Only a set the table holds gets its structure: no row is made from nothing here.
  if (structure.audioJson && CResourceDetailTable::getRowByPubNo(setId, &row, "", false, "") == 1) {
    // The row just read is the one saved, with only these three fields changed. Filling a fresh
    // row here instead would lose what the table already holds for the set.
    row.BaseURL = structure.baseUrl;
    row.Struct = *structure.audioJson;
    row.NewStruct = 1;
    CResourceDetailTable::saveRow(&row);
  }
  if (structure.questions && requests.ccPaper != nullptr) {
    // Filed under the set id that was requested, so the questions of other sets are not the target
    // of this call.
    requests.ccPaper->ReplaceQuestions(setId, std::move(*structure.questions));
  }
  return code;
}

int CResourceUtil::GetBookList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study) {
  CString body;
  const int code = SendParent(requests, "g/resource/book-list", parentResId, body);
  std::vector<BookItem> books;
  // Both tests come before ClearBooks, so a failed request or an unreadable reply keeps the books
  // the pages already show. GetModuleList, GetGradeList and GetClassList follow the same order.
  if (code != 0 || !catalogue::ReadBooks(body, books)) return code;
  CStudyContext* context = &study;
  context->ClearBooks();
  for (const BookItem& book : books) context->AddOrReplaceBook(book);
  return code;
}

// Shared by the list and the single-unit request. The body is read into a local list first, so
// false means the context was not touched, not even cleared.
bool CResourceUtil::ParseUnitItems(const CString& body, bool clearFirst, CStudyContext& study) {
  std::vector<UnitItem> units;
  if (!catalogue::ReadUnits(body, units)) return false;
  CStudyContext* context = &study;
  // The flag separates replacing from merging. With units 1, 2 and 3 held, a reply for unit 2 read
  // with clearFirst false updates 2 and keeps 1 and 3; with true only 2 would remain.
  if (clearFirst) context->ClearUnits();
  for (const UnitItem& unit : units) context->AddOrReplaceUnit(unit);
  return true;
}

int CResourceUtil::GetSetUnitList(const JobServices::Requests& requests, const CString& resId, int bookId, int isNeedScore, int page, int limit,
                                  CStudyContext& study) {
  std::vector<CString> params = TokenFirst(requests);
  AddRequestParam(params, "resource_id", BookResId(requests, resId, bookId, study));
  AddRequestParam(params, "book_id", bookId);
  AddRequestParam(params, "is_need_score", isNeedScore);
  // Zero means "not given" for both page and limit: the parameter is left out and the service
  // applies its own default.
  if (page != 0) AddRequestParam(params, "page", page);
  if (limit != 0) AddRequestParam(params, "limit", limit);
  CString body;
  const int code = Send(requests, "g/set/unit-list", params, body);
  // Clears first, so the context holds the units of the latest reply only: after page 1 and then
  // page 2, those of page 2. A caller that wants both pages must keep the first itself.
  if (code == 0) ParseUnitItems(body, true, study);
  return code;
}

int CResourceUtil::GetSetUnitInfo(const JobServices::Requests& requests, const CString& resId, int bookId, int unitId, int isNeedScore,
                                  CStudyContext& study) {
  std::vector<CString> params = TokenFirst(requests);
  AddRequestParam(params, "resource_id", BookResId(requests, resId, bookId, study));
  AddRequestParam(params, "book_id", bookId);
  AddRequestParam(params, "unit_id", unitId);
  AddRequestParam(params, "is_need_score", isNeedScore);
  CString body;
  const int code = Send(requests, "g/set/unit-info", params, body);
  // Merges into the units already held, because the reply concerns one unit and clearing would
  // drop the rest of the book's list.
  if (code == 0) ParseUnitItems(body, false, study);
  return code;
}

int CResourceUtil::GetModuleList(const JobServices::Requests& requests, const CString& resId, int bookId, int unitId, CStudyContext& study) {
  std::vector<CString> params = TokenFirst(requests);
  AddRequestParam(params, "resource_id", BookResId(requests, resId, bookId, study));
  AddRequestParam(params, "book_id", bookId);
  AddRequestParam(params, "unit_id", unitId);
  CString body;
  const int code = Send(requests, "g/set/module-list", params, body);
  std::vector<ModuleItem> modules;
  // The unit id is passed to the reader along with the body, so the modules are read for the unit
  // that was asked for.
  if (code != 0 || !catalogue::ReadModules(body, unitId, modules)) return code;
  CStudyContext* context = &study;
  // All modules are cleared, not just this unit's, so the context holds those of the last unit
  // requested.
  context->ClearModules();
  for (const ModuleItem& module : modules) context->AddOrReplaceModule(module);
  return code;
}

int CResourceUtil::GetGradeList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study) {
  CString body;
  const int code = SendParent(requests, "g/resource/grade-list", parentResId, body);
  std::vector<GradeItem> grades;
  if (code != 0 || !catalogue::ReadGrades(body, grades)) return code;
  CStudyContext* context = &study;
  // Grades are added, not replaced by key as books and units are, so without this clear a second
  // load would be added onto the first.
  context->ClearGrades();
  for (const GradeItem& grade : grades) context->AddGrade(grade);
  return code;
}

int CResourceUtil::GetExpandModules(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study) {
  CString body;
  const int code = SendParent(requests, "g/resource/expand-module", parentResId, body);
  ExpandModule modules;
  // The extra modules are one value set as a whole, so no clear is needed; on failure the earlier
  // value stays.
  if (code == 0 && catalogue::ReadExpandModule(body, modules)) study.SetExpandModule(modules);
  return code;
}

int CResourceUtil::GetClassList(const JobServices::Requests& requests, const CString& parentResId, CStudyContext& study) {
  CString body;
  const int code = SendParent(requests, "g/class/list", parentResId, body);
  std::vector<ClassItem> classes;
  if (code != 0 || !catalogue::ReadClasses(body, classes)) return code;
  CStudyContext* context = &study;
  // As with the grades, the clear keeps a repeated load from adding to the classes of the one
  // before.
  context->ClearClasses();
  for (const ClassItem& item : classes) context->AddClass(item);
  return code;
}
