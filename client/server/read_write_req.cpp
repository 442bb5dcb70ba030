/*
 * Loads reading and writing papers, scores and mistakes from the service into the local tables,
 * and hands finished work back. Replies are first read into plain structures by the Read
 * functions, which touch no table, and the Save and Load functions then write the rows. A mistake
 * is stored as if it were an exam, with its id as exam id, so both share the same tables. An
 * answer is found by exam, combination and question id plus an order key, so the structure has to
 * be stored before its answers. SubmitPaper chains the hand-in steps and stops at the first one
 * that fails.
 */
#include "client/server/read_write_req.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/server/homework_info.h"
#include "client/server/wrongbook_util.h"
#include "client/db/base_opr.h"
#include "client/db/homework_list.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/core/write_judge.h"
#include "client/server/essay_req.h"
#include "client/server/homework_struct.h"
#include "vek_paths.h"

// Log lines of the read-write requests name their source unit.
#define RW_LOG(level, ...)                                                                       \
  do {                                                                                           \
    if ((level) >= g_vekLogThreshold)                                                            \
      VekLogWrite((level), VEK_SOURCE_DIR "/Write\\ReadWriteReq", __LINE__, __VA_ARGS__);        \
  } while (0)

namespace {

// The service code of a homework past its end; it comes back to the windows as itself.
constexpr int kHomeworkExpired = 91007;

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

using jsonvalue::Member;

CString Text(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }

// A JSON number narrowed to single precision; 0 otherwise.
float Point(const cJSON* object, const char* name) {
  const cJSON* v = Member(object, name);
  return cJSON_IsNumber(v) ? static_cast<float>(v->valuedouble) : 0.0f;
}

// The integer value of a JSON number; the fallback otherwise.
int Integer(const cJSON* object, const char* name, int fallback) {
  // A fraction is cut off: 3.7 reads as 3. Missing members and texts give the fallback, which
  // callers choose to tell "absent" from a real 0.
  const cJSON* v = Member(object, name);
  return cJSON_IsNumber(v) ? v->valueint : fallback;
}

// Calls f for each object element of an array member (other values give nothing).
template <typename F>
void ForEachObject(const cJSON* object, const char* name, F f) {
  // A missing member is no array, so callers may ask for optional lists without testing for them
  // first.
  const cJSON* array = Member(object, name);
  if (!cJSON_IsArray(array)) return;
  for (const cJSON* e = array->child; e != nullptr; e = e->next) {
    if (cJSON_IsObject(e)) f(e);
  }
}

// A JSON text only: anything else (a number among it) reads as empty.
CString StrictText(const cJSON* object, const char* name) {
  const cJSON* v = Member(object, name);
  return cJSON_IsString(v) && v->valuestring != nullptr ? CString(v->valuestring) : CString();
}

// The forms of a structure: an exam's ("m/exam/struct": numbers and texts read either way, the
// point also the maximum) and a mistake's ("m/mistake/detail": texts from JSON texts, the order
// from a JSON number only, no maximum).
enum class StructForm { kExam, kMistake };

CString FormText(StructForm form, const cJSON* object, const char* name) {
  return form == StructForm::kExam ? Text(object, name) : StrictText(object, name);
}

// The item keys shared by an item and its sub-questions.
RwInfoRow ReadInfo(const cJSON* e, const CString& examId, const CString& combId, const CString& quesId,
                   StructForm form) {
  // Fills the row as a top-level item without sub-questions. ReadQuestion sets Type afterwards and
  // corrects PreOrder and HasNext where sub-questions are involved.
  RwInfoRow row;
  row.ExamID = examId;
  row.CombID = combId;
  row.QuesID = quesId;
  row.Analysis = FormText(form, e, "analysis");
  row.Content = FormText(form, e, "content");
  row.Translate = FormText(form, e, "translate");
  const cJSON* order = Member(e, "order");
  if (form == StructForm::kExam) {
    // A missing order is -1 in an exam but 0 in a mistake. The value becomes part of the key
    // answers are stored under, so the two defaults are not interchangeable.
    row.Order = order != nullptr ? jsonvalue::ToInt(order) : -1;
  } else {
    row.Order = cJSON_IsNumber(order) ? order->valueint : 0;
  }
  row.keyword = FormText(form, e, "keyword");
  row.Answer = FormText(form, e, "answer");
  // Choices and tags are kept as JSON text in both forms, not taken apart into columns.
  row.Choose = CStringUtil::JsonToString(Member(e, "choose"));
  row.Tag = CStringUtil::JsonToString(Member(e, "tag"));
  row.Point = Point(e, "point");
  row.MaxPoint = form == StructForm::kExam ? row.Point : 0.0f;
  row.PreOrder = -1;
  row.HasNext = 0;
  return row;
}

// A question with its items and their sub-questions (which take the item's type, and its order
// as their pre-order when they have an order of their own).
ExamStructReply::Question ReadQuestion(const cJSON* q, const CString& examId, const CString& combId, StructForm form) {
  ExamStructReply::Question ques;
  ques.row.ID = FormText(form, q, "id");
  ques.row.CombID = combId;
  ques.row.Name = FormText(form, q, "name");
  ques.row.Content = FormText(form, q, "content");
  ques.row.Type = Integer(q, "type", 0);
  // Presence decides, not content: a module_name that is there but empty still replaces the name
  // read above.
  if (Member(q, "module_name") != nullptr) ques.row.Name = FormText(form, q, "module_name");
  ForEachObject(q, "info", [&](const cJSON* i) {
    ExamStructReply::Item item;
    item.info = ReadInfo(i, examId, combId, ques.row.ID, form);
    // An item without a type gets -1, whereas a question without one gets 0.
    item.info.Type = Integer(i, "type", -1);
    ForEachObject(i, "sub_question_info", [&](const cJSON* s) {
      RwInfoRow sub = ReadInfo(s, examId, combId, ques.row.ID, form);
      sub.Type = item.info.Type;
      // With an item of order 2, a sub-question of order 5 gets PreOrder 2. A sub-question without
      // an order keeps the -1 set by ReadInfo.
      if (Member(s, "order") != nullptr) sub.PreOrder = item.info.Order;
      item.subQuestions.push_back(sub);
    });
    // Set only after the sub-questions have been read, since their number decides it.
    item.info.HasNext = item.subQuestions.empty() ? 0 : 1;
    ques.items.push_back(std::move(item));
  });
  return ques;
}

// The question's rows: the question, its items, and an answer row (in RW_Result and
// RW_Result_Sub) for every answerable item (a parent of sub-questions is answered through them).
void InsertQuestion(const ExamStructReply::Question& ques) {
  // Opens no transaction of its own; LoadExamStruct calls it inside one so that a paper's rows are
  // committed together.
  CReadWriteTable::insertQues(ques.row);
  for (const ExamStructReply::Item& item : ques.items) {
    CReadWriteTable::insertInfo(item.info);
    // An item with three sub-questions gives those three rows and not itself; an item without any
    // gives just itself.
    const std::vector<RwInfoRow> answerable =
        item.subQuestions.empty() ? std::vector<RwInfoRow>{item.info} : item.subQuestions;
    for (const RwInfoRow& info : answerable) {
      // Only sub-questions are inserted here. A lone item went in above, and a second insert would
      // repeat it.
      if (!item.subQuestions.empty()) CReadWriteTable::insertInfo(info);
      CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), false);
      CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), true);
    }
  }
}

double Number(const cJSON* object, const char* name, double fallback) {
  const cJSON* v = Member(object, name);
  return cJSON_IsNumber(v) ? v->valuedouble : fallback;
}

std::vector<RwScoreAnswer> ReadAnswers(const cJSON* object, const char* name) {
  std::vector<RwScoreAnswer> out;
  ForEachObject(object, name, [&](const cJSON* e) {
    RwScoreAnswer a;
    a.CombID = Text(e, "combination_id");
    a.QuesID = Text(e, "question_id");
    a.Input = Text(e, "answer");
    a.Point = Number(e, "real_score", 0);
    a.Order = jsonvalue::ToInt(Member(e, "order"));
    out.push_back(a);
  });
  return out;
}

std::vector<RwCompositionScore> ReadCompositionScores(const cJSON* object, const char* name) {
  std::vector<RwCompositionScore> out;
  ForEachObject(object, name, [&](const cJSON* e) {
    RwCompositionScore c;
    c.EssayID = Text(e, "composition_id");
    c.SeqID = Text(e, "seq_id");
    c.Point = Number(e, "point", 0);
    c.AvgPoint = Number(e, "avg_point", 0);
    out.push_back(c);
  });
  return out;
}

// Turns a service answer into a table row. The service sends the order alone, so the pre-order is
// asked from the tables by combination, question and order; the paper's structure must be stored
// by then or the key will not match its item.
RwResultRow AnswerRow(const RwScoreAnswer& a, const CString& examId) {
  RwResultRow row;
  row.ExamID = examId;
  row.CombID = a.CombID;
  row.QuesID = a.QuesID;
  row.Input = a.Input;
  row.Point = a.Point;
  row.Order = CReadWriteTable::makeOrderKey(CReadWriteTable::getPreOrder(a.CombID, a.QuesID, a.Order), a.Order);
  return row;
}

// Sends "m/exam/get-score-detail"; true with the reply read when it came with code 0 as JSON.
bool FetchScoreDetail(const JobServices::Requests& requests, const CString& examId, CString resourceId, int& code,
                      RwScoreDetail& detail) {
  // An empty id means the caller leaves the choice of resource to GetResourceValue.
  if (resourceId.IsEmpty()) resourceId = CResourceUtil::GetResourceValue(CString(), requests);
  std::vector<CString> params;
  AddRequestParam(params, "exam_id", examId);
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  // The value callers get back when the request fails without setting a code.
  code = -9999;
  if (!requests.Send("m/exam/get-score-detail", params, body, code, msg)) return false;
  if (code != 0) return false;
  if (!ReadWriteReq::ReadScoreDetail(body, examId, detail)) return false;
  // The summary is stored here, before the callers save the answers, so it is updated even if
  // saving those fails.
  CReadWriteTable::updateStruct(detail.summary);
  return true;
}

// Ids 12 and 15 give "[12,15]", and no ids give "[]". The ids are not quoted, so the text is a
// JSON array only while they are numeric.
CString JoinIds(const std::vector<CString>& ids) {
  CString text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ",";
    text += ids[i];
  }
  return text + "]";
}

}  // namespace

// Reads without touching the database. Results are appended, so pass a fresh reply; on a body that
// is not JSON it returns false and leaves the reply unchanged.
bool ReadWriteReq::ReadExamStruct(const CString& body, const CString& examId, ExamStructReply& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  ForEachObject(root.get(), "combination", [&](const cJSON* c) {
    ExamStructReply::Combination comb;
    comb.row.ExamID = examId;
    comb.row.ID = Text(c, "id");
    comb.row.Name = Text(c, "name");
    comb.row.Content = Text(c, "content");
    comb.row.Point = Point(c, "point");
    comb.row.TotalPoint = Point(c, "total_point");
    comb.row.ModuleName = Text(c, "module_name");
    ForEachObject(c, "question", [&](const cJSON* q) {
      // The combination's id must have been read already, as every question and item row below
      // carries it.
      comb.questions.push_back(ReadQuestion(q, examId, comb.row.ID, StructForm::kExam));
    });
    out.combinations.push_back(std::move(comb));
  });
  // An absent list and an empty one differ. Absent leaves hasCompositions false, and
  // LoadExamStruct does not touch the stored compositions; an empty one makes it run the deletion
  // with no ids to keep.
  if (Member(root.get(), "composition") != nullptr) {
    out.hasCompositions = true;
    ForEachObject(root.get(), "composition", [&](const cJSON* e) {
      EssayRow essay;
      essay.EssayID = Text(e, "id");
      essay.Name = Text(e, "name");
      essay.Desc = Text(e, "description");
      essay.MaxScore = Point(e, "total_point");
      EssayWriteRow row;
      row.ExamID = examId;
      row.EssayID = essay.EssayID;
      row.ModuleID = Text(e, "module_id");
      row.ModuleName = Text(e, "module_name");
      row.MaxScore = essay.MaxScore;
      row.Name = essay.Name;
      // One entry yields two rows joined by EssayID: the composition itself and its place in this
      // exam.
      out.essays.push_back(essay);
      out.essayRows.push_back(row);
    });
  }
  return true;
}

int ReadWriteReq::LoadExamStruct(const JobServices::Requests& requests, const std::vector<CString>& examIds,
                                 CString resourceId) {
  if (resourceId.IsEmpty()) resourceId = CResourceUtil::GetResourceValue(CString(), requests);
  // The request names all the ids, but the rows of the reply are stored under the first one.
  const CString examId = examIds.empty() ? CString() : examIds.front();
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "exam_id", JoinIds(examIds));
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  // The request runs before the transaction: other threads' statements never wait on the network.
  if (!requests.Send("m/exam/struct", params, body, code, msg)) return code;

  ExamStructReply reply;
  // Parsing is also done before the transaction opens, which keeps the transaction short.
  const bool parsed = code == 0 && ReadExamStruct(body, examId, reply);
  CBaseOpr::beginTrans();
  // The tables are cleared even when the service answered with an error code, so an old paper does
  // not remain under a failed load. Only a request that failed outright returns earlier and keeps
  // the old rows.
  CTblOpr::clearReadWriteTables();
  if (code != 0) RW_LOG(LOG_ERROR, "Request Mark fail, errCode=%d", code);
  if (parsed) {
    for (const ExamStructReply::Combination& comb : reply.combinations) {
      CReadWriteTable::insertComb(comb.row);
      for (const ExamStructReply::Question& ques : comb.questions) InsertQuestion(ques);
    }
    if (reply.hasCompositions) {
      // Rows of compositions no longer in the exam are removed first, then the compositions are
      // added, and last the exam's rows that refer to them.
      std::vector<CString> ids;
      for (const EssayRow& essay : reply.essays) ids.push_back(essay.EssayID);
      EssayTbl::DeleteExRowsNotIn(examId, EssayTbl::kExamTable, ids);
      for (const EssayRow& essay : reply.essays) EssayTbl::AddEssay(essay);
      for (const EssayWriteRow& row : reply.essayRows) EssayTbl::AddExRow(std::make_shared<EssayWriteRow>(row));
    }
  }
  if (!CBaseOpr::commitTrans()) {
    RW_LOG(LOG_ERROR, "the structure of exam %s was not stored", examId.GetString());
    // A service error takes precedence. With code 0 a failed commit becomes -1, so the caller does
    // not take an unsaved paper for a loaded one.
    return code != 0 ? code : -1;
  }
  return code;
}

// ---- score detail and submission -------------------------------------------------------------------

bool ReadWriteReq::ReadScoreDetail(const CString& body, const CString& examId, RwScoreDetail& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  const cJSON* r = root.get();
  out.summary.ExamID = examId;
  // Missing points keep the value the row started with, while a missing total or completion reads
  // as 0.
  out.summary.Point = Number(r, "point", out.summary.Point);
  out.summary.AvgPoint = Number(r, "avg_point", out.summary.AvgPoint);
  out.summary.TotalPoint = Number(r, "total_point", 0);
  out.summary.Complete = Number(r, "complete", 0);
  const cJSON* last = Member(r, "last_complete");
  out.hasLast = last != nullptr;
  if (last != nullptr) {
    // The last attempt's points count only when it was complete.
    if (100.0 - Number(last, "complete", 0) < 1e-6) {
      // A completion of 100 leaves 0 and passes; 99.5 leaves 0.5 and the earlier points stay. The
      // small tolerance lets a rounded 100 through.
      out.summary.PointLast = Number(last, "point", out.summary.PointLast);
      out.summary.AvgPointLast = Number(last, "avg_point", out.summary.AvgPointLast);
    }
    // Taken for an incomplete attempt too, unlike the points.
    if (Member(last, "submit_time") != nullptr) out.summary.SubmitTime = Text(last, "submit_time");
  }
  out.score = ReadAnswers(r, "score");
  // Without a last attempt this passes a null object on to Member, so Member has to accept one.
  // hasLast tells an absent attempt from one without answers.
  out.lastScore = ReadAnswers(last, "score");
  out.compositionScore = ReadCompositionScores(r, "composition_score");
  out.lastCompositionScore = ReadCompositionScores(last, "composition_score");
  out.composition = ReadCompositionScores(r, "composition");
  return true;
}

bool ReadWriteReq::ReadSubmitReply(const CString& body, RwSubmitReply& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  const cJSON* r = root.get();
  out.point = Number(r, "point", 0);
  out.avgPoint = Number(r, "avg_point", 0);
  out.totalPoint = Number(r, "total_point", 0);
  out.complete = jsonvalue::ToInt(Member(r, "complete"));
  // Left empty when the reply has no time, which SubmitExam takes as the sign to keep the stored
  // one.
  if (Member(r, "submit_time") != nullptr) out.submitTime = Text(r, "submit_time");
  return true;
}

// Returns 1 for success and -1 for failure, whereas SaveCollectedAnswers passes on the table's own
// result with 0 for success. Callers have to compare with the right one.
int ReadWriteReq::SaveScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId) {
  std::vector<RwResultRow> rows;
  for (const RwScoreAnswer& a : answers) rows.push_back(AnswerRow(a, examId));
  return CReadWriteTable::saveResults(rows, false) == 0 ? 1 : -1;
}

int ReadWriteReq::SaveCompositionScores(const std::vector<RwCompositionScore>& scores, const CString& examId) {
  for (const RwCompositionScore& c : scores) {
    auto row = std::make_shared<EssayWriteRow>();
    row->ExamID = examId;
    row->EssayID = c.EssayID;
    row->SeqID = c.SeqID;
    row->Point = c.Point;
    row->AvgPoint = c.AvgPoint;
    auto stored = std::make_shared<EssayWriteRow>();
    // Scores are only put onto rows that exist: a composition without a stored row is skipped, and
    // the result is still 1.
    if (EssayTbl::LoadExRow(EssayTbl::kExamTable, examId, c.EssayID, stored) <= 0) continue;
    // The score reply carries neither draft nor creation time. They are copied from the stored row
    // so that the update writes the user's text back instead of an empty one.
    row->Draft = stored->Draft;
    row->CreateTime = stored->CreateTime;
    EssayTbl::UpdateExRow(row);
  }
  return 1;
}

void ReadWriteReq::CollectScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId,
                                       std::map<CString, std::vector<RwResultRow>>& out) {
  // Answers are added to what the map already holds, so several lists can be gathered before one
  // save.
  for (const RwScoreAnswer& a : answers) out[a.CombID].push_back(AnswerRow(a, examId));
}

// Flattens the groups into one list in the map's key order and saves them in a single call, to the
// sub table or the main one.
int ReadWriteReq::SaveCollectedAnswers(const std::map<CString, std::vector<RwResultRow>>& answers, bool toSubTable) {
  std::vector<RwResultRow> rows;
  for (const auto& entry : answers) rows.insert(rows.end(), entry.second.begin(), entry.second.end());
  return CReadWriteTable::saveResults(rows, toSubTable);
}

void ReadWriteReq::ClearCollectedAnswers(std::map<CString, std::vector<RwResultRow>>& answers) { answers.clear(); }

// useLast switches answers and composition scores together, so the two come from the same attempt.
// Nothing is saved when the fetch fails. Composition scores are saved even if the answers could
// not be, and the result is then -1.
int ReadWriteReq::GetScoreDetail(const JobServices::Requests& requests, const CString& examId, CString resourceId,
                                 bool useLast) {
  int code = -9999;
  RwScoreDetail detail;
  if (!FetchScoreDetail(requests, examId, resourceId, code, detail)) return code;
  const bool stored = SaveScoreAnswers(useLast ? detail.lastScore : detail.score, examId) == 1;
  SaveCompositionScores(useLast ? detail.lastCompositionScore : detail.compositionScore, examId);
  if (!stored) RW_LOG(LOG_ERROR, "the answers of exam %s were not stored", examId.GetString());
  return stored ? code : -1;
}

// Keeps both attempts at once: the last one's answers go to the sub table, the current one's to
// the main table.
int ReadWriteReq::GetScoreDetailWithLast(const JobServices::Requests& requests, const CString& examId,
                                         CString resourceId) {
  int code = -9999;
  RwScoreDetail detail;
  if (!FetchScoreDetail(requests, examId, resourceId, code, detail)) return code;
  std::map<CString, std::vector<RwResultRow>> last, current;
  CollectScoreAnswers(detail.lastScore, examId, last);
  CollectScoreAnswers(detail.score, examId, current);
  const bool lastStored = SaveCollectedAnswers(last, true) == 0;
  // The save stands before lastStored on purpose: the other way round, a failed first save would
  // skip the current answers altogether.
  const bool stored = SaveCollectedAnswers(current, false) == 0 && lastStored;
  ClearCollectedAnswers(last);
  ClearCollectedAnswers(current);
  // The scores come from the reply's "composition" list here, not from "composition_score" as in
  // GetScoreDetail.
  SaveCompositionScores(detail.composition, examId);
  if (!stored) RW_LOG(LOG_ERROR, "the answers of exam %s were not stored", examId.GetString());
  return stored ? code : -1;
}

int ReadWriteReq::SubmitExam(const JobServices::Requests& requests, int mode, const CString& id,
                             const CString& combinationId) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  // Mode 2 hands in a mistake. Any other mode hands in an exam, whole or, with a combination id,
  // just that part.
  if (mode == 2) {
    AddRequestParam(params, "mistake_id", id);
  } else {
    AddRequestParam(params, "exam_id", id);
    if (!combinationId.IsEmpty()) AddRequestParam(params, "combination_id", combinationId);
  }
  AddRequestParam(params, "resource_id", CResourceUtil::GetResourceValue(CString(), requests));
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/exam/submit", params, body, code, msg)) return code;
  RwSubmitReply reply;
  if (code != 0 || !ReadSubmitReply(body, reply)) return code;
  RWStructRow row;
  // The stored row is read first, so that fields the reply does not carry survive the update
  // below. The id is then set again, as the row needs its key whatever the lookup gave.
  CReadWriteTable::getStruct(id, row);
  row.ExamID = id;
  if (!reply.submitTime.IsEmpty()) row.SubmitTime = reply.submitTime;
  if (row.Type == "10") {
    // For this type the result stays visible as the current one: a reply of 8 points gives Point 8
    // and PointLast 8. In the other branch it gives Point 0 and PointLast 8.
    row.Point = row.PointLast = reply.point;
    row.AvgPoint = row.AvgPointLast = reply.avgPoint;
    row.TotalPoint = reply.totalPoint;
    row.Complete = reply.complete;
  } else {
    // The attempt starts over; the handed-in one becomes the last.
    row.Point = 0;
    row.AvgPoint = 0;
    row.Complete = 0;
    row.PointLast = reply.point;
    row.AvgPointLast = reply.avgPoint;
    row.TotalPoint = reply.totalPoint;
  }
  CReadWriteTable::updateStruct(row);
  return code;
}

// ---- compositions, paper submission and mistakes ------------------------------------------------

namespace {

// Put before a mistake's composition id in the essay tables, so that it cannot be confused with
// the plain id of an exam's composition. It is taken off again before the id goes to the service.
constexpr const char* kMistakePrefix = "Mistake_";

// Type 0 is homework, 1 an exam and 2 a mistake. Mistakes count as exams because their rows are
// stored with the mistake id in ExamID.
bool ByExam(int type) { return type != 0; }

// The resource id of a paper: the homework's, else the active user's.
CString PaperResource(const JobServices::Requests& requests, int type, const CString& id) {
  if (type == 0) return HomeworkList::GetResID(id);
  if (type == 1) return CResourceUtil::GetResourceValue(CString(), requests);
  return ResourceRows::Of(requests).GetCurrentUserInfo().ResID;  // the account's current resource id
}

CString Printed(const cJSON* json, bool formatted) {
  // cJSON gives null when it cannot build the text, which becomes "". The buffer belongs to the
  // caller and has to be released after the text has been taken from it.
  char* text = formatted ? cJSON_Print(json) : cJSON_PrintUnformatted(json);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// The empty answer of an unanswered item: one empty value per word of the correct answer, or one
// for a question of type 9 and for an item of a type-10 question other than type 7.
CString EmptyAnswerFor(const RwAnswerRow& row) {
  // For a correct answer of four words, a question of type 9 gets one empty value and a question
  // of type 3 gets four. In a question of type 10, an item of type 7 gets four and an item of
  // another type gets one.
  const int questionType = CReadWriteTable::getQuestionType(row.QuesID);
  bool perWord = true;
  if (questionType == 9) {
    perWord = false;
  } else if (questionType == 10) {
    perWord = CReadWriteTable::getInfoType(row.CombID, row.QuesID, row.PreOrder, row.Order) == 7;
  }
  return WriteJudge::MakeEmptyAnswer(row.Answer, perWord);
}

}  // namespace

int ReadWriteReq::SaveCompositionDraft(const JobServices::Requests& requests, int type, const CString& id,
                                       const CString& compositionId, const CString& text, int useTime) {
  // A mistake has no draft on the service: other types return 0 without sending anything.
  if (type != 0 && type != 1) return 0;
  CString composition = compositionId, parent;
  // Must run before the entry is built: it is handed both ids to settle, so the ones sent may
  // differ from the compositionId given.
  EssayTbl::ResolveMarkTarget(type, id, composition, parent);
  Json detail(cJSON_CreateArray(), &cJSON_Delete);
  cJSON* entry = cJSON_CreateObject();
  cJSON_AddStringToObject(entry, "composition_id", composition.GetString());
  cJSON_AddStringToObject(entry, "parent_composition_id", parent.GetString());
  cJSON_AddStringToObject(entry, "text", text.GetString());
  cJSON_AddStringToObject(entry, "client_time", CTimeUtil::Now().GetString());
  // The array owns the entry from here on and frees it with itself; deleting the entry separately
  // would free it twice.
  cJSON_AddItemToArray(detail.get(), entry);
  std::vector<CString> params;
  AddRequestParam(params, type == 0 ? "homework_id" : "exam_id", id);
  AddRequestParam(params, "detail", Printed(detail.get(), true));
  AddRequestParam(params, "use_time", useTime);
  AddRequestParam(params, "resource_id", PaperResource(requests, type, id));
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/composition/save-draft", params, body, code, msg)) return code;
  return code;
}

bool ReadWriteReq::SubmitCompositions(const JobServices::Requests& requests, int type, const CString& id) {
  std::vector<EssayRow> essays;
  if (type == 0) {
    EssayTbl::GetHomeworkEssays(id, essays);
  } else {
    // Serves mistakes too, as their composition rows are stored under the mistake id as exam id.
    EssayTbl::GetExamEssays(id, essays);
  }
  for (const EssayRow& essay : essays) {
    // A composition without a row of its own in this paper has no draft to send and is passed
    // over.
    if (!essay.exRow) continue;
    int result;
    if (type == 2) {
      CString composition = essay.EssayID;
      // The service knows the plain id: "Mistake_15" loses its 8 leading characters and goes out
      // as "15". The mistake id travels in an argument of its own, and the homework or exam id
      // stays empty.
      if (composition.Left(static_cast<int>(std::strlen(kMistakePrefix))) == kMistakePrefix) {
        composition = composition.Mid(static_cast<int>(std::strlen(kMistakePrefix)));
      }
      result = EssayReq::SubmitAndMark(requests, 2, CString(), composition, id, essay.exRow->Draft);
    } else {
      result = EssayReq::SubmitAndMark(requests, type, id, essay.EssayID, CString(), essay.exRow->Draft);
    }
    if (result != 0) {
      RW_LOG(LOG_ERROR, "submit composition fail, essay_id:%s, code=%d", essay.EssayID.GetString(), result);
      // Stops at the first failure. Compositions sent before it stay submitted, so calling again
      // sends them once more.
      return false;
    }
  }
  return true;
}

int ReadWriteReq::SubmitAnswers(const JobServices::Requests& requests, int type, const CString& id,
                                const CString& combinationId, int useTime) {
  const bool byExam = ByExam(type);
  std::vector<RwAnswerRow> unhandled;
  // Works in four steps: take the answers not yet handled, save them locally with blanks filled
  // in, sync them and submit the paper, then mark them handled. The mark comes last, so after a
  // failure the next call finds the same answers again.
  CReadWriteTable::getUnhandled(byExam, id, combinationId, unhandled);
  std::vector<RwResultRow> rows;
  for (const RwAnswerRow& a : unhandled) {
    RwResultRow row;
    if (a.Input.IsEmpty()) {
      row.Input = EmptyAnswerFor(a);
      row.Point = 0;
    } else {
      // The table holds UTF-8 while the rows for the sync hold ANSI text, so the input is
      // converted here and converted back when it is saved below.
      row.Input = CStringUtil::Utf8ToAnsiString(a.Input.GetString());
      row.Point = a.Point;
    }
    row.CombID = a.CombID;
    row.QuesID = a.QuesID;
    row.Order = CReadWriteTable::makeOrderKey(a.PreOrder, a.Order);
    row.CTime = CTimeUtil::Now();
    // Saved before anything is sent, so the filled-in blanks and their 0 points are kept even if
    // the sync fails.
    CReadWriteTable::saveInput(byExam, id, a.CombID, a.QuesID, a.PreOrder, a.Order,
                               CStringUtil::AnsiToUtf8String(row.Input), row.Point);
    rows.push_back(row);
  }
  // With no open answers only the sync is skipped; the paper is still submitted.
  if (!rows.empty()) {
    const int synced = HomeworkStruct::SyncExam(requests, type, id, rows, useTime);
    if (synced != 0) {
      RW_LOG(LOG_ERROR, "sync answers fail, id:%s, code=%d", id.GetString(), synced);
      // Callers get 91007 unchanged so they can tell an expired homework apart. Any other failure
      // becomes -1, and its real code is found only in the log line.
      return synced == kHomeworkExpired ? kHomeworkExpired : -1;
    }
  }
  // For type 2 no submit request follows: its answers are handed in by the sync alone, and this
  // stays 0.
  int submitted = 0;
  if (type == 0) {
    submitted = HomeworkList::SubmitHomework(requests, id, useTime, CString());
  } else if (type == 1) {
    submitted = SubmitExam(requests, 1, id, combinationId);
  }
  if (submitted != 0) {
    RW_LOG(LOG_ERROR, "submit paper fail, id:%s, code=%d", id.GetString(), submitted);
    return submitted == kHomeworkExpired ? kHomeworkExpired : -1;
  }
  for (const RwResultRow& row : rows) {
    int preOrder = -1, order = 0;
    // The row carries the two orders only as one joined key, so they are split again to address
    // the stored answer.
    CReadWriteTable::parseOrderKey(row.Order, preOrder, order);
    CReadWriteTable::setHandled(byExam, id, row.CombID, row.QuesID, preOrder, order, true);
  }
  return 0;
}

bool ReadWriteReq::RefreshHomeworkCompositions(const JobServices::Requests& requests, int type, const CString& id) {
  // Exams and mistakes have nothing to refresh here and count as done.
  if (type != 0) return true;
  std::vector<EssayRow> essays;
  EssayTbl::GetHomeworkEssays(id, essays);
  for (const EssayRow& essay : essays) {
    // The cast gives null both for a missing row and for a row of another kind; either one ends
    // the refresh as failed.
    if (!std::dynamic_pointer_cast<EssayHwRow>(essay.exRow)) return false;
    const std::vector<EssayHistoryItem> history = EssayReq::GetHistory(requests, 0, id, essay.EssayID, CString());
    // The composition has just been submitted, so a history without entries is treated as a
    // failure.
    if (history.empty()) {
      RW_LOG(LOG_ERROR, "refresh homework composition fail, essay_id:%s", essay.EssayID.GetString());
      return false;
    }
    // Relies on GetHistory listing the newest entry first.
    const EssayHistoryItem& latest = history.front();
    // The draft is emptied because it has now been handed in; score and sequence id of the
    // submitted version take its place. The score arguments run total, average, own points, an
    // order the compiler would not check.
    EssayTbl::UpdateExDraft(EssayTbl::kHomeworkTable, id, essay.EssayID, CString(), CString());
    EssayTbl::UpdateExScore(EssayTbl::kHomeworkTable, id, essay.EssayID, latest.TotalPoint, latest.AvgPoint,
                            latest.Point);
    EssayTbl::UpdateExSeqID(EssayTbl::kHomeworkTable, id, essay.EssayID, latest.SeqID);
  }
  return true;
}

int ReadWriteReq::SubmitPaper(const JobServices::Requests& requests, int type, const CString& id,
                              const CString& combinationId, int useTime) {
  // Arguments that do not fit the type are dropped: a combination counts only for an exam and the
  // time only for homework.
  const CString combination = type == 1 ? combinationId : CString();
  const int time = type == 0 ? useTime : 0;
  // A single combination of an exam is handed in without the compositions.
  if (combination.IsEmpty() && !SubmitCompositions(requests, type, id)) return -2;
  // The answers step also closes the paper, so it must follow the compositions: if one of those
  // fails, the paper stays open. Results are -2 for compositions, -1 or 91007 for answers, -3 for
  // the refresh, and after that whatever UpdateMistake returns.
  if (const int answers = SubmitAnswers(requests, type, id, combination, time); answers != 0) return answers;
  if (!RefreshHomeworkCompositions(requests, type, id)) return -3;
  CString message;
  int count = 0;
  // The id goes into one of three places according to the type, and the other two stay empty.
  const int result = WrongbookUtil::UpdateMistake(requests, message, count, CString(), CString(), type == 0 ? id : CString(), 2,
                                                  type == 2 ? id : CString(), PaperResource(requests, type, id),
                                                  type == 1 ? id : CString(), CString(), combination);
  // A mistake returns the count on success, so 3 means three and not an error; the other types
  // return 0.
  if (type == 2) return result != 0 ? result : count;
  return result;
}

bool ReadWriteReq::ReadMistakeDetail(const CString& body, const CString& mistakeId, MistakeDetailReply& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  const cJSON* question = Member(root.get(), "question_struct");
  if (cJSON_IsObject(question)) {
    out.hasQuestion = true;
    // A mistake belongs to no exam or combination, so its own id stands in both places.
    // SaveMistakeScores uses the same pair, and the answers would miss their items if one side
    // changed.
    out.combination.ExamID = mistakeId;
    out.combination.ID = mistakeId;
    out.combination.Name = StrictText(question, "real_group_name");
    out.question = ReadQuestion(question, mistakeId, mistakeId, StructForm::kMistake);
  }
  const cJSON* composition = Member(root.get(), "composition_struct");
  if (cJSON_IsObject(composition)) {
    out.hasComposition = true;
    // Built once and used in both rows below, which have to agree on the id.
    const CString essayId = kMistakePrefix + StrictText(composition, "id");
    out.essay.EssayID = essayId;
    out.essay.Name = StrictText(composition, "name");
    out.essay.Desc = StrictText(composition, "description");
    out.essay.MaxScore = Point(composition, "total_point");
    out.essayRow.ExamID = mistakeId;
    out.essayRow.EssayID = essayId;
    out.essayRow.ModuleID = StrictText(composition, "module_id");
    out.essayRow.ModuleName = StrictText(composition, "module_name");
    out.essayRow.MaxScore = out.essay.MaxScore;
    out.essayRow.Name = out.essay.Name;
  }
  ForEachObject(root.get(), "score_detail", [&](const cJSON* e) {
    MistakeDetailReply::Score score;
    score.entityId = StrictText(e, "entity_id");
    score.detail = StrictText(e, "detail");
    score.score = Number(e, "standard_score", 0);
    const cJSON* order = Member(e, "order");
    score.order = cJSON_IsNumber(order) ? order->valueint : 0;
    score.sequenceId = StrictText(e, "sequence_id");
    score.rate = Number(e, "score_rate", 0);
    out.scores.push_back(score);
  });
  return true;
}

void ReadWriteReq::SaveMistakeQuestion(const MistakeDetailReply& reply, const CString& /*mistakeId*/) {
  // The mistake id is not needed here because the reader has already put it into the rows.
  if (!reply.hasQuestion) return;
  CReadWriteTable::insertComb(reply.combination);
  InsertQuestion(reply.question);
}

void ReadWriteReq::SaveMistakeComposition(const MistakeDetailReply& reply, const CString& mistakeId) {
  if (!reply.hasComposition) return;
  // The kept list holds this one composition, so others stored under the same mistake are removed.
  EssayTbl::DeleteExRowsNotIn(mistakeId, EssayTbl::kExamTable, {reply.essay.EssayID});
  EssayTbl::AddEssay(reply.essay);
  EssayTbl::AddExRow(std::make_shared<EssayWriteRow>(reply.essayRow));
}

void ReadWriteReq::SaveMistakeScores(const MistakeDetailReply& reply, const CString& mistakeId, bool isQuestion) {
  if (isQuestion) {
    std::vector<RwResultRow> rows;
    for (const MistakeDetailReply::Score& s : reply.scores) {
      RwResultRow row;
      row.ExamID = mistakeId;
      row.CombID = mistakeId;
      row.QuesID = s.entityId;
      row.Input = s.detail;
      row.Point = s.score;
      // The lookup needs the question's items, so SaveMistakeQuestion has to run first.
      row.Order = CReadWriteTable::makeOrderKey(CReadWriteTable::getPreOrder(mistakeId, s.entityId, s.order), s.order);
      rows.push_back(row);
    }
    if (!rows.empty() && CReadWriteTable::saveResults(rows, false) != 0) {
      // A failed save is only logged: the mistake can still be shown, without its earlier answers.
      RW_LOG(LOG_ERROR, "the earlier answers of mistake %s were not stored", mistakeId.GetString());
    }
    return;
  }
  // A composition's earlier score onto its stored row, as an exam's composition scores.
  std::vector<RwCompositionScore> scores;
  for (const MistakeDetailReply::Score& s : reply.scores) {
    RwCompositionScore c;
    // The prefix must match the one given when the detail was read. Without it no stored row is
    // found, and SaveCompositionScores would silently skip the score.
    c.EssayID = kMistakePrefix + s.entityId;
    c.SeqID = s.sequenceId;
    c.Point = s.score;
    // The score rate is kept in the average's field.
    c.AvgPoint = s.rate;
    scores.push_back(c);
  }
  SaveCompositionScores(scores, mistakeId);
}

int ReadWriteReq::LoadMistakeDetail(const JobServices::Requests& requests, const CString& mistakeId, bool isQuestion) {
  std::vector<CString> params;
  AddRequestParam(params, "mistake_id", mistakeId);
  AddRequestParam(params, "parent_account_id", ResourceRows::Of(requests).GetCurrentUserInfo().ParentID);
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/mistake/detail", params, body, code, msg) || code != 0) return code;
  // Reached only with code 0, so a refused or failed request leaves the earlier rows in place.
  CTblOpr::clearReadWriteTables();
  RWStructRow row;
  row.ExamID = mistakeId;
  // Gives the mistake a structure row of its own, holding just the id, since the tables were
  // emptied above.
  CReadWriteTable::replaceStructRow(row);
  MistakeDetailReply reply;
  if (!ReadMistakeDetail(body, mistakeId, reply)) {
    RW_LOG(LOG_ERROR, "mistake detail is not JSON, mistake_id:%s", mistakeId.GetString());
    return code;
  }
  // The caller's flag picks the part to store, not the reply. If the reply lacks that part, the
  // function called returns without writing.
  if (isQuestion) {
    SaveMistakeQuestion(reply, mistakeId);
  } else {
    SaveMistakeComposition(reply, mistakeId);
  }
  // Comes last, as scores attach to the items or the composition row stored just before.
  SaveMistakeScores(reply, mistakeId, isQuestion);
  return code;
}
