#include "client/server/read_write_req.h"

#include <cjson/cJSON.h>

#include "client/core/common_util.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "vek_paths.h"

// Log lines of the read-write requests name their source unit.
#define RW_LOG(level, ...)                                                                       \
  do {                                                                                           \
    if ((level) >= g_vekLogThreshold)                                                            \
      VekLogWrite((level), VEK_SOURCE_DIR "/Write\\ReadWriteReq", __LINE__, __VA_ARGS__);        \
  } while (0)

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const cJSON* Member(const cJSON* object, const char* name) {
  return cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

CString Text(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }

// A JSON number narrowed to single precision; 0 otherwise.
float Point(const cJSON* object, const char* name) {
  const cJSON* v = Member(object, name);
  return cJSON_IsNumber(v) ? static_cast<float>(v->valuedouble) : 0.0f;
}

// The integer value of a JSON number; the fallback otherwise.
int Integer(const cJSON* object, const char* name, int fallback) {
  const cJSON* v = Member(object, name);
  return cJSON_IsNumber(v) ? v->valueint : fallback;
}

// Calls f for each object element of an array member (other values give nothing).
template <typename F>
void ForEachObject(const cJSON* object, const char* name, F f) {
  const cJSON* array = Member(object, name);
  if (!cJSON_IsArray(array)) return;
  for (const cJSON* e = array->child; e != nullptr; e = e->next) {
    if (cJSON_IsObject(e)) f(e);
  }
}

// The item keys shared by an item and its sub-questions.
RwInfoRow ReadInfo(const cJSON* e, const CString& examId, const CString& combId, const CString& quesId) {
  RwInfoRow row;
  row.ExamID = examId;
  row.CombID = combId;
  row.QuesID = quesId;
  row.Analysis = Text(e, "analysis");
  row.Content = Text(e, "content");
  row.Translate = Text(e, "translate");
  const cJSON* order = Member(e, "order");
  row.Order = order != nullptr ? jsonvalue::ToInt(order) : -1;
  row.keyword = Text(e, "keyword");
  row.Answer = Text(e, "answer");
  row.Choose = CStringUtil::JsonToString(Member(e, "choose"));
  row.Tag = CStringUtil::JsonToString(Member(e, "tag"));
  row.Point = Point(e, "point");
  row.MaxPoint = row.Point;
  row.PreOrder = -1;
  row.HasNext = 0;
  return row;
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
bool FetchScoreDetail(const CString& examId, CString resourceId, int& code, RwScoreDetail& detail) {
  if (resourceId.IsEmpty()) resourceId = CResourceUtil::GetResourceValue(CString(), true);
  std::vector<CString> params;
  AddRequestParam(params, "exam_id", examId);
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "token", VekGlobal::Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  code = -9999;
  if (!CCommonUtil::SendRequest("m/exam/get-score-detail", params, body, code, msg)) return false;
  if (code != 0) return false;
  if (!ReadWriteReq::ReadScoreDetail(body, examId, detail)) return false;
  CReadWriteTable::updateStruct(detail.summary);
  return true;
}

CString JoinIds(const std::vector<CString>& ids) {
  CString text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ",";
    text += ids[i];
  }
  return text + "]";
}

}  // namespace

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
      ExamStructReply::Question ques;
      ques.row.ID = Text(q, "id");
      ques.row.CombID = comb.row.ID;
      ques.row.Name = Text(q, "name");
      ques.row.Content = Text(q, "content");
      ques.row.Type = Integer(q, "type", 0);
      if (Member(q, "module_name") != nullptr) ques.row.Name = Text(q, "module_name");
      ForEachObject(q, "info", [&](const cJSON* i) {
        ExamStructReply::Item item;
        item.info = ReadInfo(i, examId, comb.row.ID, ques.row.ID);
        item.info.Type = Integer(i, "type", -1);
        ForEachObject(i, "sub_question_info", [&](const cJSON* s) {
          RwInfoRow sub = ReadInfo(s, examId, comb.row.ID, ques.row.ID);
          sub.Type = item.info.Type;
          if (Member(s, "order") != nullptr) sub.PreOrder = item.info.Order;
          item.subQuestions.push_back(sub);
        });
        item.info.HasNext = item.subQuestions.empty() ? 0 : 1;
        ques.items.push_back(std::move(item));
      });
      comb.questions.push_back(std::move(ques));
    });
    out.combinations.push_back(std::move(comb));
  });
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
      out.essays.push_back(essay);
      out.essayRows.push_back(row);
    });
  }
  return true;
}

int ReadWriteReq::LoadExamStruct(const std::vector<CString>& examIds, CString resourceId) {
  if (resourceId.IsEmpty()) resourceId = CResourceUtil::GetResourceValue(CString(), true);
  const CString examId = examIds.empty() ? CString() : examIds.front();
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "exam_id", JoinIds(examIds));
  AddRequestParam(params, "token", VekGlobal::Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  // The request runs before the transaction: other threads' statements never wait on the network.
  if (!CCommonUtil::SendRequest("m/exam/struct", params, body, code, msg)) return code;

  ExamStructReply reply;
  const bool parsed = code == 0 && ReadExamStruct(body, examId, reply);
  CBaseOpr::beginTrans();
  CTblOpr::clearReadWriteTables();
  if (code != 0) RW_LOG(LOG_ERROR, "Request Mark fail, errCode=%d", code);
  if (parsed) {
    for (const ExamStructReply::Combination& comb : reply.combinations) {
      CReadWriteTable::insertComb(comb.row);
      for (const ExamStructReply::Question& ques : comb.questions) {
        CReadWriteTable::insertQues(ques.row);
        for (const ExamStructReply::Item& item : ques.items) {
          CReadWriteTable::insertInfo(item.info);
          // A parent of sub-questions is answered through them.
          const std::vector<RwInfoRow> answerable =
              item.subQuestions.empty() ? std::vector<RwInfoRow>{item.info} : item.subQuestions;
          for (const RwInfoRow& info : answerable) {
            if (!item.subQuestions.empty()) CReadWriteTable::insertInfo(info);
            CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), false);
            CReadWriteTable::insertResult(CReadWriteTable::makeResultRow(info), true);
          }
        }
      }
    }
    if (reply.hasCompositions) {
      std::vector<CString> ids;
      for (const EssayRow& essay : reply.essays) ids.push_back(essay.EssayID);
      EssayTbl::DeleteExRowsNotIn(examId, EssayTbl::kExamTable, ids);
      for (const EssayRow& essay : reply.essays) EssayTbl::AddEssay(essay);
      for (const EssayWriteRow& row : reply.essayRows) EssayTbl::AddExRow(std::make_shared<EssayWriteRow>(row));
    }
  }
  CBaseOpr::commitTrans();
  return code;
}

// ---- score detail and submission -------------------------------------------------------------------

bool ReadWriteReq::ReadScoreDetail(const CString& body, const CString& examId, RwScoreDetail& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  const cJSON* r = root.get();
  out.summary.ExamID = examId;
  out.summary.Point = Number(r, "point", out.summary.Point);
  out.summary.AvgPoint = Number(r, "avg_point", out.summary.AvgPoint);
  out.summary.TotalPoint = Number(r, "total_point", 0);
  out.summary.Complete = Number(r, "complete", 0);
  const cJSON* last = Member(r, "last_complete");
  out.hasLast = last != nullptr;
  if (last != nullptr) {
    // The last attempt's points count only when it was complete.
    if (100.0 - Number(last, "complete", 0) < 1e-6) {
      out.summary.PointLast = Number(last, "point", out.summary.PointLast);
      out.summary.AvgPointLast = Number(last, "avg_point", out.summary.AvgPointLast);
    }
    if (Member(last, "submit_time") != nullptr) out.summary.SubmitTime = Text(last, "submit_time");
  }
  out.score = ReadAnswers(r, "score");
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
  if (Member(r, "submit_time") != nullptr) out.submitTime = Text(r, "submit_time");
  return true;
}

int ReadWriteReq::SaveScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId) {
  std::vector<RwResultRow> rows;
  for (const RwScoreAnswer& a : answers) rows.push_back(AnswerRow(a, examId));
  CReadWriteTable::saveResults(rows, false);
  return 1;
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
    if (EssayTbl::LoadExRow(EssayTbl::kExamTable, examId, c.EssayID, stored) <= 0) continue;
    row->Draft = stored->Draft;
    row->CreateTime = stored->CreateTime;
    EssayTbl::UpdateExRow(row);
  }
  return 1;
}

void ReadWriteReq::CollectScoreAnswers(const std::vector<RwScoreAnswer>& answers, const CString& examId,
                                       std::map<CString, std::vector<RwResultRow>>& out) {
  for (const RwScoreAnswer& a : answers) out[a.CombID].push_back(AnswerRow(a, examId));
}

int ReadWriteReq::SaveCollectedAnswers(const std::map<CString, std::vector<RwResultRow>>& answers, bool toSubTable) {
  std::vector<RwResultRow> rows;
  for (const auto& entry : answers) rows.insert(rows.end(), entry.second.begin(), entry.second.end());
  return CReadWriteTable::saveResults(rows, toSubTable);
}

void ReadWriteReq::ClearCollectedAnswers(std::map<CString, std::vector<RwResultRow>>& answers) { answers.clear(); }

int ReadWriteReq::GetScoreDetail(const CString& examId, CString resourceId, bool useLast) {
  int code = -9999;
  RwScoreDetail detail;
  if (!FetchScoreDetail(examId, resourceId, code, detail)) return code;
  SaveScoreAnswers(useLast ? detail.lastScore : detail.score, examId);
  SaveCompositionScores(useLast ? detail.lastCompositionScore : detail.compositionScore, examId);
  return code;
}

int ReadWriteReq::GetScoreDetailWithLast(const CString& examId, CString resourceId) {
  int code = -9999;
  RwScoreDetail detail;
  if (!FetchScoreDetail(examId, resourceId, code, detail)) return code;
  std::map<CString, std::vector<RwResultRow>> last, current;
  CollectScoreAnswers(detail.lastScore, examId, last);
  CollectScoreAnswers(detail.score, examId, current);
  SaveCollectedAnswers(last, true);
  SaveCollectedAnswers(current, false);
  ClearCollectedAnswers(last);
  ClearCollectedAnswers(current);
  SaveCompositionScores(detail.composition, examId);
  return code;
}

int ReadWriteReq::SubmitExam(int mode, const CString& id, const CString& combinationId) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", VekGlobal::Token());
  if (mode == 2) {
    AddRequestParam(params, "mistake_id", id);
  } else {
    AddRequestParam(params, "exam_id", id);
    if (!combinationId.IsEmpty()) AddRequestParam(params, "combination_id", combinationId);
  }
  AddRequestParam(params, "resource_id", CResourceUtil::GetResourceValue(CString(), true));
  CString body, msg;
  int code = -9999;
  if (!CCommonUtil::SendRequest("m/exam/submit", params, body, code, msg)) return code;
  RwSubmitReply reply;
  if (code != 0 || !ReadSubmitReply(body, reply)) return code;
  RWStructRow row;
  CReadWriteTable::getStruct(id, row);
  row.ExamID = id;
  if (!reply.submitTime.IsEmpty()) row.SubmitTime = reply.submitTime;
  if (row.Type == "10") {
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
