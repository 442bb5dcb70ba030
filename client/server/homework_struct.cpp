// Homework structure ("m/homework/struct", "g/homework/struct") and answer synchronisation
// ("m/exam/sync").
#include "client/server/homework_struct.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/essay_table.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/server/homework_request.h"

namespace {

using homework_request::JsonPtr;
using dbutil::Sql;

using jsonvalue::Member;
// A missing number reads as 0, so an absent field and a stated zero look the same in the stored
// rows.
double Double(const cJSON* o, const char* name) { return jsonvalue::ToDouble(Member(o, name)); }
int Int(const cJSON* o, const char* name) { return jsonvalue::ToInt(Member(o, name)); }
CString Text(const cJSON* o, const char* name) { return jsonvalue::ToString(Member(o, name)); }
// The member printed as JSON (a string keeps its quotes); "" when missing.
CString JsonText(const cJSON* o, const char* name) {
  const cJSON* item = Member(o, name);
  if (item == nullptr) return "";
  char* printed = cJSON_PrintUnformatted(item);
  if (printed == nullptr) return "";
  CString text(printed);
  cJSON_free(printed);
  return text;
}
// Calls fn for the object elements of the array in their order. A missing member is no array and
// acts like an empty list, so callers pass Member's result without testing it.
template <typename Fn>
void Each(const cJSON* array, Fn fn) {
  if (!cJSON_IsArray(array)) return;
  for (const cJSON* e = array->child; e != nullptr; e = e->next) {
    if (cJSON_IsObject(e)) fn(e);
  }
}

using homework_request::Send;

// An info row of the element (its own texts, order and point).
RwInfoRow InfoOf(const cJSON* e, const CString& homeworkId, const CString& combId, const CString& quesId) {
  RwInfoRow info;
  info.HomeworkID = homeworkId;
  info.CombID = combId;
  info.QuesID = quesId;
  info.Analysis = Text(e, "analysis");
  info.Content = Text(e, "content");
  info.Translate = Text(e, "translate");
  info.Order = Int(e, "order");
  // These three are kept as printed JSON because that holds a string, a list or an object alike:
  // the answer ["a","b"] is stored as that very text.
  info.Answer = JsonText(e, "answer");
  info.Choose = JsonText(e, "choose");
  info.Tag = JsonText(e, "tag");
  info.keyword = Text(e, "keyword");
  info.Point = static_cast<float>(Double(e, "point"));
  // -1 marks a row that has no parent. ParseReply overwrites it for sub-questions, and also sets
  // Type and HasNext, which are not filled here.
  info.PreOrder = -1;
  return info;
}

// Replaces the reading-writing tables and writes the essays; called inside the transaction.
void Store(const HomeworkStruct::Reply& reply, const CString& homeworkId) {
  // The clearing comes first, as the rows inserted below would be lost to it. It also runs for a
  // reply without combinations, which leaves these tables empty.
  CTblOpr::clearReadWriteTables();
  for (const RwCombRow& row : reply.combs) CReadWriteTable::insertComb(row);
  for (const RwQuesRow& row : reply.questions) CReadWriteTable::insertQues(row);
  for (const RwInfoRow& info : reply.infos) {
    CReadWriteTable::insertInfo(info);
    // A parent of sub-questions is answered through them.
    if (info.HasNext == 0) CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), false);
  }
  // Without essays in the reply nothing below runs, so the essay links already stored for this
  // homework stay as they are.
  if (reply.essays.empty()) return;
  // Links are matched against the complete id list before the loop, so an essay that is in the
  // reply again keeps its link, and with it the draft.
  std::vector<CString> ids;
  for (const auto& essay : reply.essays) ids.push_back(essay.id);
  EssayTbl::DeleteExRowsNotIn(homeworkId, EssayTbl::kHomeworkTable, ids);
  for (const auto& essay : reply.essays) {
    CString childIds;
    for (const auto& [childId, description] : essay.children) {
      EssayRow child;
      child.EssayID = childId;
      child.Desc = description;
      EssayTbl::SaveEssayChild(child);
      // The comma goes in front of each id but the first: children 7 and 9 give "7,9". No children
      // leave the text empty, which sets HasChild to 0 below.
      if (!childIds.IsEmpty()) childIds += ",";
      childIds += childId;
    }
    EssayRow row;
    row.EssayID = essay.id;
    row.Name = essay.name;
    row.Desc = essay.description;
    row.Instruction = essay.instruction;
    row.MaxScore = essay.totalPoint;
    row.HasChild = childIds.IsEmpty() ? 0 : 1;
    row.ChildIDList = childIds;
    EssayRow stored;
    // The essay row is added only when none is found for the id; one already stored keeps its
    // texts and maximum score, while the homework's link below takes the new name and score either
    // way.
    if (EssayTbl::GetEssay(essay.id, stored) == 0) EssayTbl::AddEssay(row);
    // The link keeps the student's draft and scores when it is there already.
    auto link = std::make_shared<EssayHwRow>();
    if (EssayTbl::LoadExRow(EssayTbl::kHomeworkTable, homeworkId, essay.id, link) > 0) {
      link->Name = essay.name;
      link->MaxScore = essay.totalPoint;
      EssayTbl::UpdateExRow(link);
    } else {
      link->HomeworkID = homeworkId;
      link->EssayID = essay.id;
      link->Name = essay.name;
      link->MaxScore = essay.totalPoint;
      EssayTbl::AddExRow(link);
    }
  }
}

}  // namespace

// Flattens the nested reply into the lists of out; the rows stay tied together by the CombID and
// QuesID copied from the enclosing element. It appends and clears nothing, so a caller passes an
// empty Reply. Nothing touches the database here, which lets RequestStruct finish reading before
// it opens its transaction.
void HomeworkStruct::ParseReply(const cJSON* body, const CString& homeworkId, Reply& out) {
  Each(Member(body, "combination"), [&](const cJSON* c) {
    RwCombRow comb;
    comb.HomeworkID = homeworkId;
    comb.ID = Text(c, "id");
    comb.Name = Text(c, "name");
    comb.Content = Text(c, "content");
    comb.Point = Double(c, "point");
    comb.TotalPoint = Double(c, "total_point");
    comb.ModuleName = Text(c, "module_name");
    out.combs.push_back(comb);
    Each(Member(c, "question"), [&](const cJSON* q) {
      RwQuesRow ques;
      ques.ID = Text(q, "id");
      ques.CombID = comb.ID;
      ques.Name = Text(q, "name");
      ques.Content = Text(q, "content");
      ques.Type = Int(q, "type");
      ques.ModuleName = Text(q, "module_name");
      out.questions.push_back(ques);
      Each(Member(q, "info"), [&](const cJSON* i) {
        RwInfoRow info = InfoOf(i, homeworkId, comb.ID, ques.ID);
        info.Type = Int(i, "type");
        const cJSON* subs = Member(i, "sub_question_info");
        // An empty list counts as no sub-questions, so the info keeps HasNext 0 and Store gives it
        // a result row of its own.
        const bool hasSubs = cJSON_IsArray(subs) && cJSON_GetArraySize(subs) > 0;
        info.HasNext = hasSubs ? 1 : 0;
        // The parent goes in ahead of its sub-questions, so the infos are inserted in the order of
        // the reply.
        out.infos.push_back(info);
        if (!hasSubs) return;
        Each(subs, [&](const cJSON* s) {
          RwInfoRow sub = InfoOf(s, homeworkId, comb.ID, ques.ID);
          // A sub-question takes its type from the parent and points back to it by the parent's
          // order: under a parent with order 3, the second sub-question with order 2 gets PreOrder
          // 3 and Order 2.
          sub.Type = info.Type;
          sub.PreOrder = info.Order;
          sub.HasNext = 0;
          out.infos.push_back(sub);
        });
      });
    });
  });
  Each(Member(body, "composition"), [&](const cJSON* c) {
    Reply::Essay essay;
    essay.id = Text(c, "id");
    essay.name = Text(c, "name");
    essay.totalPoint = static_cast<float>(Double(c, "total_point"));
    essay.description = Text(c, "description");
    essay.instruction = Text(c, "instruction");
    Each(Member(c, "children"), [&](const cJSON* child) {
      essay.children.emplace_back(Text(child, "id"), Text(child, "description"));
    });
    out.essays.push_back(essay);
  });
}

int HomeworkStruct::RequestStruct(const JobServices::Requests& requests, const CString& homeworkId, bool publicRoute,
                                  const HomeworkStructFeeds& feeds) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "id", std::atoll(homeworkId.GetString()));
  AddRequestParam(params, "resource_id",
                  CResourceUtil::GetResourceValue(homeworkId, nullptr, ResourceRows::Of(requests)));
  JsonPtr reply(nullptr, &cJSON_Delete);
  // The exchange runs before the transaction: the single connection stays free meanwhile.
  const int code = Send(requests, publicRoute ? "g/homework/struct" : "m/homework/struct", params, reply, false);
  // A code of 0 with an empty reply also ends here and is returned as 0, so success alone does not
  // tell the caller that a structure was stored.
  if (code != 0 || !reply) return code;

  Reply parsed;
  ParseReply(reply.get(), homeworkId, parsed);
  // Clearing and refilling belong to one transaction, so the tables are not committed half filled.
  // A failed commit answers -1 and returns before the feeds, which therefore run only for a
  // structure that was stored.
  CBaseOpr::beginTrans();
  Store(parsed, homeworkId);
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "homework %s: its structure was not stored", homeworkId.GetString());
    return -1;
  }

  const CString column = HomeworkList::GetHomework(homeworkId).FirstColumnID;
  const cJSON* dub = Member(reply.get(), "dub");
  if ((column == "109" || column == "110") && cJSON_IsObject(dub)) {
    // dub points into the tree that reply owns and is freed when this method returns; a feed that
    // needs it later has to copy it.
    if (feeds.dubStruct) feeds.dubStruct(homeworkId, dub);
    else VEK_LOG(LOG_INFO, "homework %s: dubbing structure not taken", homeworkId.GetString());
  }
  if (column == "127") {
    char* printed = cJSON_PrintUnformatted(reply.get());
    // A null pointer cannot build a std::string, so a failed print becomes an empty text. The text
    // is a copy, which is why the printed buffer can be freed before the feed runs.
    const std::string text = printed != nullptr ? printed : "";
    cJSON_free(printed);
    if (feeds.wordStruct) feeds.wordStruct(homeworkId, text);
    else VEK_LOG(LOG_INFO, "homework %s: word structure not taken (%zu bytes)", homeworkId.GetString(), text.size());
  }
  return code;
}

int HomeworkStruct::SyncOrderOf(const CString& orderKey) {
  // The parent's part of the key is parsed but dropped: "3_2" gives 2 and "5" gives 5.
  int preOrder = -1, order = 0;
  CReadWriteTable::parseOrderKey(orderKey, preOrder, order);
  return order;
}

int HomeworkStruct::SyncExam(const JobServices::Requests& requests, int kind, const CString& id,
                             const std::vector<RwResultRow>& rows, int useTime) {
  // The array takes over each element added to it, so freeing detail frees them all. With no rows
  // the request still goes out, its detail being an empty list.
  JsonPtr detail(cJSON_CreateArray(), &cJSON_Delete);
  for (const RwResultRow& row : rows) {
    cJSON* e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "combination_id", row.CombID.GetString());
    cJSON_AddStringToObject(e, "question_id", row.QuesID.GetString());
    cJSON_AddNumberToObject(e, "order", SyncOrderOf(row.Order));
    cJSON_AddNumberToObject(e, "real_score", row.Point);
    cJSON_AddStringToObject(e, "answer", row.Input.GetString());
    cJSON_AddNumberToObject(e, "delete", row.Extra);  // the delete flag
    cJSON_AddStringToObject(e, "client_time", row.CTime.GetString());
    cJSON_AddItemToArray(detail.get(), e);
  }
  char* printed = cJSON_PrintUnformatted(detail.get());
  const CString detailText = printed != nullptr ? printed : "[]";
  cJSON_free(printed);

  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  // kind is the index into these names, so their order is fixed: 1 sends the id as "exam_id". A
  // kind outside 0 to 2 sends no id and, further down, stores no scores.
  static const char* const kIdNames[] = {"homework_id", "exam_id", "mistake_id"};
  if (kind >= 0 && kind <= 2) AddRequestParam(params, kIdNames[kind], id);
  AddRequestParam(params, "resource_id",
                  CResourceUtil::GetResourceValue(kind == 0 ? id : CString(""), nullptr, ResourceRows::Of(requests)));
  AddRequestParam(params, "detail", detailText);
  CString useText;
  useText.Format("%d", useTime);
  AddRequestParam(params, "use_time", useText);
  JsonPtr reply(nullptr, &cJSON_Delete);
  // The last argument asks for 91007 to be raised; Send catches it and hands it back as the code,
  // so the next line returns before any score is written.
  const int code = Send(requests, "m/exam/sync", params, reply, true);
  if (code != 0 || !reply) return code;
  const cJSON* r = reply.get();
  // The names bind by position, so they must follow the field order of ReplyPoints.
  // updatePaperPoints takes the total before the average, unlike the struct.
  const auto [point, avgPoint, totalPoint, complete] = homework_request::PointsOf(r);
  // Only a "submit" of exactly 1 marks the homework as submitted; a missing member reads as 0. The
  // flag is used for kind 0 alone.
  const bool submitted = Int(r, "submit") == 1;
  if (kind == 0) {
    CTblOpr::updatePaperPoints("", id, point, totalPoint, avgPoint, complete, submitted);
  } else if (kind == 1 || kind == 2) {
    RWStructRow row;
    row.ExamID = id;
    row.Point = point;
    row.AvgPoint = avgPoint;
    row.TotalPoint = totalPoint;
    row.Complete = complete;
    CReadWriteTable::updateStruct(row);
  }
  return code;
}
