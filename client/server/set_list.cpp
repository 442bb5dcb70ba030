// CResourceUtil: the set lists of a resource item ("g/set/list", "g/set/list-v2") written to
// ResourceDetail, with the essay, reading-writing and word structures of the same reply, and the
// clearing of those tables when the active item changes.
#include "client/server/set_list.h"

#include <cjson/cJSON.h>

#include <map>
#include <set>
#include <memory>

#include "client/core/column_marks.h"
#include "client/core/study_context.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/word_struct_table.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }
CString Text(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }
int Int(const cJSON* object, const char* name) { return jsonvalue::ToInt(Member(object, name)); }
double Double(const cJSON* object, const char* name) { return jsonvalue::ToDouble(Member(object, name)); }
bool Has(const cJSON* object, const char* name) { return Member(object, name) != nullptr; }

// A member written back as compact JSON text; "" when absent.
CString Compact(const cJSON* object, const char* name) {
  const cJSON* item = Member(object, name);
  if (item == nullptr) return "";
  char* text = cJSON_PrintUnformatted(item);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// An array or object member with at least one element.
bool HasElements(const cJSON* reply, const char* name) {
  const cJSON* item = Member(reply, name);
  return item != nullptr && (cJSON_IsArray(item) || cJSON_IsObject(item)) && item->child != nullptr;
}

// The elements of an array member (none when it is not an array), with their positions.
template <typename Fn>
void ForEachElement(const cJSON* reply, const char* name, Fn fn) {
  const cJSON* array = Member(reply, name);
  if (!cJSON_IsArray(array)) return;
  int position = 0;
  for (const cJSON* element = array->child; element != nullptr; element = element->next, ++position) {
    fn(element, position);
  }
}

ResourceDetailRow SetRow(const cJSON* e, const CString& resId, const CString& engineArea, const CString& baseUrl,
                         int unitId, int bookId, int position) {
  ResourceDetailRow r;
  r.ResID = resId;
  r.PaperPubNo = Text(e, "id");
  r.Type = Text(e, "type");
  r.Column = Text(e, "column");
  r.PaperName = Text(e, "name");
  r.EngineArea = engineArea;
  r.Link = Text(e, "link");
  r.UnitName = Text(e, "unit_name");
  r.FollowType = Int(e, "follow_type");
  r.Introduction = Text(e, "introduction");
  r.ModuleName = Text(e, "module_name");
  r.Hide = Int(e, "hide");
  r.Lock = Int(e, "lock");
  r.NewStruct = Int(e, "new_struct");
  r.Struct = Compact(e, "struct");
  r.BaseURL = baseUrl;
  r.Structs = Compact(e, "structs");
  r.CreateTime = Text(e, "create");
  r.IsNew = Int(e, "new");
  // A set without a rate keeps the row's "not set" (-1.0): no difficulty is shown for it.
  if (Has(e, "difficulty_rate")) r.DifficultyRate = Double(e, "difficulty_rate");
  r.ParentID = Text(e, "parent_id");
  r.Show = Int(e, "show");
  r.UnitID = unitId;
  r.BookID = bookId;
  r.Order = position;
  r.Point = r.TotalPoint = r.AvgPoint = r.CompleteRate = 0;
  return r;
}

}  // namespace

int CResourceUtil::GetSetListFromServer(const JobServices::Requests& requests, const CString& resIdIn, const CString& columnIds, int bookId, int unitId,
                                        int showStruct, const CStudyContext* study) {
  JsonPtr columns(cJSON_CreateArray(), &cJSON_Delete);
  bool showEmpty = false;
  for (const CString& piece : CStringUtil::Split(columnIds, ",", false)) {
    if (piece == "159") {
      cJSON_AddItemToArray(columns.get(), cJSON_CreateString("4"));
      cJSON_AddItemToArray(columns.get(), cJSON_CreateString("9"));
      showEmpty = true;
    } else {
      cJSON_AddItemToArray(columns.get(), cJSON_CreateString(piece.GetString()));
    }
  }
  char* columnText = cJSON_PrintUnformatted(columns.get());
  CString firstColumns = columnText != nullptr ? columnText : "[]";
  cJSON_free(columnText);

  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "first_column_id", firstColumns);
  AddRequestParam(params, "show_empty", showEmpty ? "1" : "0");
  AddRequestParam(params, "show_struct", showStruct);
  CString resId = resIdIn;
  CString route = "g/set/list";
  if (unitId > 0 && bookId > 0) {
    AddRequestParam(params, "unit_id", unitId);
    AddRequestParam(params, "book_id", bookId);
    route = "g/set/list-v2";
    if (resId.IsEmpty() && study != nullptr) resId = study->GetBookResourceId(bookId);
  }
  if (resId.IsEmpty()) resId = ResourceRows::Of(requests).GetCurrentUserInfo().ResID;
  AddRequestParam(params, "resource_id", resId);

  CString body, msg;
  int code = -1;
  if (!requests.Send(route, params, body, code, msg) || code != 0) return code;

  JsonPtr reply(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (cJSON_IsObject(reply.get())) {
    // A list the database did not store is not marked downloaded: the next visit asks again.
    if (Has(reply.get(), "data") && ParseSetList(body, resId, unitId, bookId, requests.HomeworkTables()) == CBaseOpr::kFailed) return -1;
    if (HasElements(reply.get(), "composition_data") || HasElements(reply.get(), "rw_data") ||
        HasElements(reply.get(), "word_data")) {
      ParseCompositionData(reply.get());
      ParseReadWriteData(reply.get());
      ParseWordData(reply.get());
    }
  }
  CSetColumnTable::setDownloaded(columnIds, resId);
  return code;
}

int CResourceUtil::ParseSetList(const CString& body, const CString& resId, int unitId, int bookId, bool homeworkTables) {
  JsonPtr reply(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!cJSON_IsObject(reply.get())) return -1;
  if (!Has(reply.get(), "engine_area")) {
    VEK_LOG(LOG_ERROR, "json parse error, CResourceUtil::GetSetListFromServer, key=engine_area");
    return -1;
  }
  const CString engineArea = Text(reply.get(), "engine_area");
  const CString baseUrl = Text(reply.get(), "base_url");

  std::map<CString, ResourceDetailRow> rows;
  ForEachElement(reply.get(), "data", [&](const cJSON* e, int position) {
    if (!cJSON_IsObject(e)) return;
    ResourceDetailRow row = SetRow(e, resId, engineArea, baseUrl, unitId, bookId, position);
    rows[row.PaperPubNo] = row;
  });
  std::set<CString> scored;
  ForEachElement(reply.get(), "score", [&](const cJSON* e, int) {
    if (!cJSON_IsObject(e) || !Has(e, "set_id")) return;
    auto it = rows.find(Text(e, "set_id"));
    if (it == rows.end()) return;
    it->second.Point = Double(e, "point");
    it->second.TotalPoint = Double(e, "total_point");
    it->second.AvgPoint = Double(e, "avg_point");
    it->second.CompleteRate = Double(e, "complete");
    scored.insert(it->first);
  });
  // A set the reply gives no score for keeps the progress stored on this machine (its scores in
  // the score history): the list starts from what the student did, not from nothing.
  for (auto& [pubNo, row] : rows) {
    if (scored.count(pubNo) == 0) {
      CTblOpr::readStoredProgress(pubNo, row.Point, row.TotalPoint, row.AvgPoint, row.CompleteRate, homeworkTables);
    }
  }

  CBaseOpr::beginTrans();
  for (auto& entry : rows) CResourceDetailTable::saveRow(&entry.second);
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "the set list of resource %s was not stored", resId.GetString());
    return CBaseOpr::kFailed;
  }
  return 0;
}

void CResourceUtil::ParseCompositionData(const cJSON* reply) {
  std::map<CString, EssayRow> essays;
  ForEachElement(reply, "composition_data", [&](const cJSON* e, int position) {
    if (!Has(e, "id")) return;
    EssayRow row;
    row.EssayID = Text(e, "id");
    row.ScoreType = Text(e, "score_type");
    row.Column = Text(e, "column");
    row.Name = Text(e, "name");
    row.Cover = Text(e, "cover");
    row.Instruction = Text(e, "instruction");
    row.MaxScore = Double(e, "point");
    row.Lock = Int(e, "lock");
    row.Hide = Int(e, "hide");
    row.CreateTime = Text(e, "create");
    row.IsNew = Int(e, "new");
    row.Order = position + 1;
    essays[row.EssayID] = row;
  });
  ForEachElement(reply, "composition_score", [&](const cJSON* e, int) {
    auto it = essays.find(Text(e, "composition_id"));
    if (!Has(e, "composition_id") || it == essays.end()) return;
    EssayRow& row = it->second;
    if (Has(e, "point")) row.Point = Double(e, "point");
    if (Has(e, "total_point")) row.MaxScore = Double(e, "total_point");
    if (Has(e, "avg_point")) row.AvgPoint = Double(e, "avg_point");
    if (Has(e, "seq_id")) row.SeqID = Text(e, "seq_id");
  });

  CBaseOpr::beginTrans();
  std::vector<CString> ids;
  for (const auto& entry : essays) {
    // A stored essay keeps its row: the list carries no details, sub-topics or drafts. A row a
    // homework's link stored before the essay was listed (its id alone, no name or column) takes
    // the list's record, its draft kept: it would stay out of every column's list otherwise.
    EssayRow stored;
    const bool found = EssayTbl::GetEssay(entry.first, stored) != 0;
    if (!found || (stored.Name.IsEmpty() && stored.Column.IsEmpty())) {
      EssayTbl::AddEssay(entry.second);
    } else {
      // Its new mark is the service's of now: an essay the student has written is new no longer.
      EssayTbl::UpdateNew(entry.first, entry.second.IsNew);
    }
    ids.push_back(entry.first);
  }
  if (!ids.empty()) EssayTbl::DeleteEssaysNotIn(ids);
  if (!CBaseOpr::commitTrans()) VEK_LOG(LOG_ERROR, "the essay list was not stored");
}

void CResourceUtil::ParseReadWriteData(const cJSON* reply) {
  std::map<CString, RWStructRow> rows;
  ForEachElement(reply, "rw_data", [&](const cJSON* e, int position) {
    if (!Has(e, "id")) return;
    RWStructRow row;  // points -1.0, total and completion 0, difficulty -1.0
    row.ExamID = Text(e, "id");
    row.Type = Text(e, "type");
    row.column = Text(e, "column");
    row.Lock = Int(e, "lock");
    row.Name = Text(e, "name");
    row.Hide = Int(e, "hide");
    row.IsNew = Int(e, "new");
    if (Has(e, "difficulty_rate")) row.DifficultyRate = Double(e, "difficulty_rate");
    row.Order = position + 1;
    rows[row.ExamID] = row;
  });
  ForEachElement(reply, "rw_score", [&](const cJSON* e, int) {
    auto it = rows.find(Text(e, "exam_id"));
    if (!Has(e, "exam_id") || it == rows.end()) return;
    RWStructRow& row = it->second;
    row.Point = Double(e, "point");
    row.TotalPoint = Double(e, "total_point");
    row.AvgPoint = Double(e, "avg_point");
    row.Complete = Double(e, "complete");
    row.Update = Text(e, "update");
    const cJSON* last = Member(e, "last_complete");
    if (cJSON_IsObject(last) && Has(last, "complete") && Has(last, "avg_point") && Has(last, "point")) {
      row.AvgPointLast = Double(last, "avg_point");
      row.PointLast = Double(last, "point");
    }
  });

  CReadWriteTable::clearStruct();
  CBaseOpr::beginTrans();
  for (const auto& entry : rows) CReadWriteTable::saveStructRow(entry.second);
  if (!CBaseOpr::commitTrans()) VEK_LOG(LOG_ERROR, "the read-write list was not stored");
}

void CResourceUtil::ParseWordData(const cJSON* reply) {
  std::map<int, WordStructRow> rows;
  ForEachElement(reply, "word_data", [&](const cJSON* e, int) {
    if (!cJSON_IsObject(e)) return;
    WordStructRow row;
    row.ID = Int(e, "id");
    row.BookID = Int(e, "book_id");
    row.Column = CStringUtil::Utf8ToAnsiString(Text(e, "column").GetString());
    row.Create = Text(e, "create");
    row.Hide = Int(e, "hide");
    row.Lock = Int(e, "lock");
    row.Name = CStringUtil::Utf8ToAnsiString(Text(e, "name").GetString());
    row.New = Int(e, "new");
    row.Order = Int(e, "order");
    row.SetModuleID = Int(e, "set_module_id");
    row.SetType = Int(e, "set_type");
    row.Type = Int(e, "type");
    row.FirstColumnID.Format("%d", row.Type);
    rows[row.ID] = row;
  });
  ForEachElement(reply, "word_score", [&](const cJSON* e, int) {
    if (!cJSON_IsObject(e)) return;
    const int unitId = Int(e, "unit_id");
    WordStructRow& row = rows[unitId];  // a score of a unit without data makes a row of its own
    row.Complete = Int(e, "complete");
    row.Update = Text(e, "update");
    row.UnitID = unitId;
  });
  if (rows.empty()) return;
  std::vector<WordStructRow> list;
  for (const auto& entry : rows) list.push_back(entry.second);
  CWordStructTable::deleteAll();
  CWordStructTable::saveRows(list);
}

void CResourceUtil::ClearSetTables(bool withEssays, CColumnMarks* marks) {
  CResourceDetailTable::deleteAll();
  if (withEssays) EssayTbl::ClearEssays();
  CReadWriteTable::clearStruct();
  if (marks != nullptr) marks->Clear();
}
