// Homework submission ("m/homework/submit") and information ("m/homework/info").
#include "client/server/homework_info.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/frame_state.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/time_util.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/essay_table.h"
#include "client/db/homework_practice_state.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/server/homework_request.h"

namespace {

using homework_request::JsonPtr;
using dbutil::Sql;

using jsonvalue::Member;
bool Has(const cJSON* object, const char* name) { return Member(object, name) != nullptr; }
double Double(const cJSON* o, const char* name) { return jsonvalue::ToDouble(Member(o, name)); }
int Int(const cJSON* o, const char* name) { return jsonvalue::ToInt(Member(o, name)); }
CString Text(const cJSON* o, const char* name) { return jsonvalue::ToString(Member(o, name)); }
std::int64_t Seconds(const cJSON* o, const char* name) { return jsonvalue::ToSeconds(Member(o, name)); }
// One missing key is enough to fail; the types of the values are not looked at.
bool HasAll(const cJSON* e, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (!Has(e, name)) return false;
  }
  return true;
}
// A missing or non-array value results in no calls, so optional members can be passed straight in
// without a check.
template <typename Fn>
void Each(const cJSON* array, Fn fn) {
  if (!cJSON_IsArray(array)) return;
  for (const cJSON* e = array->child; e != nullptr; e = e->next) fn(e);
}

using homework_request::Send;

// The token is read from the request services on each call instead of being kept, and the resource
// is looked up from the homework id.
void AddCommon(const JobServices::Requests& requests, std::vector<CString>& params, const CString& homeworkId) {
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "resource_id",
                  CResourceUtil::GetResourceValue(homeworkId, nullptr, ResourceRows::Of(requests)));
}

}  // namespace

// Reads the reply into out and stores nothing itself; RequestHomeworkInfo does the writing. It
// first chooses between the current and the last complete set of scores, then reads that set by
// kind: 1 fills details and entities, 4 fills questions, and other kinds read neither.
void HomeworkInfo::ParseReply(const cJSON* body, int kind, bool preferLast,
                              const std::function<int(const CString&, const CString&, int)>& preOrderOf,
                              HomeworkInfoReply& out) {
  if (!cJSON_IsObject(body)) return;
  out.seqId = Text(body, "seq_id");
  // Drafts come from the top level of the reply, whichever set of scores is chosen below.
  Each(Member(body, "composition_draft"), [&](const cJSON* e) {
    out.drafts.push_back({Text(e, "composition_id"), Text(e, "text"), Text(e, "sub_composition_id")});
  });

  const cJSON* scores = nullptr;
  const cJSON* useTime = nullptr;
  if (preferLast) {
    // If the reply has no "last_complete", both pointers stay null: no scores or time are read,
    // and seqId keeps the top-level value.
    if (const cJSON* last = Member(body, "last_complete")) {
      // The last set is used only when it is fully complete: at 80 the scores, time and id come
      // from the body, at 100 from "last_complete". The essay scores and submit time below are
      // read from "last_complete" in both cases.
      if (Double(last, "complete") < 100) {
        scores = Member(body, "score");
        useTime = Member(body, "use_time");
        out.seqId = Text(body, "seq_id");
      } else {
        scores = Member(last, "score");
        useTime = Member(last, "use_time");
        out.seqId = Text(last, "seq_id");
      }
      Each(Member(last, "composition_score"), [&](const cJSON* e) {
        out.essayScores.push_back(
            {Text(e, "composition_id"), Text(e, "seq_id"), Double(e, "point"), Double(e, "avg_point")});
      });
      if (Has(last, "submit_time")) {
        out.submitTimeTaken = true;
        out.submitTime = Text(last, "submit_time");
      }
    }
  } else {
    scores = Member(body, "score");
    useTime = Member(body, "use_time");
  }

  if (kind == 1) {
    Each(scores, [&](const cJSON* e) {
      // An entry lacking any of these keys is dropped whole, so no half-filled entry reaches the
      // caller. "timestamp" only has to be present; the time that is stored is "client_time".
      if (!HasAll(e, {"entity_id", "order", "timestamp", "client_time", "real_score", "standard_score", "detail",
                      "audio", "detail_file"})) {
        return;
      }
      ScoreDetailEntry d;
      d.entity_id = Text(e, "entity_id");
      d.order = Int(e, "order");
      d.real_score = Double(e, "real_score");
      d.standard_score = Double(e, "standard_score");
      d.detail = Text(e, "detail");
      d.audio = Text(e, "audio");
      d.detail_file = Text(e, "detail_file");
      d.client_time = Seconds(e, "client_time");
      // Every entry gets the id of the chosen set, so seqId has to be settled before this loop
      // runs.
      d.seq_id = out.seqId;
      out.details.push_back(d);
    });
  } else if (kind == 4) {
    Each(scores, [&](const cJSON* e) {
      if (!HasAll(e, {"combination_id", "question_id", "order", "timestamp", "client_time", "real_score", "answer"})) {
        return;
      }
      RwResultRow row;
      row.CombID = Text(e, "combination_id");
      row.QuesID = Text(e, "question_id");
      const int order = Int(e, "order");
      // The key is built from two numbers, the preOrderOf result and the reply's order; -1 takes
      // the place of the first when no function is given.
      row.Order = CReadWriteTable::makeOrderKey(preOrderOf ? preOrderOf(row.CombID, row.QuesID, order) : -1, order);
      // The text stops at minutes, so two answers within the same minute get the same time.
      row.CTime = CTimeUtil::FormatTimestamp(Seconds(e, "client_time"), true, "%Y-%m-%d %H:%M");
      row.Point = Double(e, "real_score");
      row.Input = Text(e, "answer");
      out.questions.push_back(row);
    });
  }
  // The flag tells an absent time from a time of 0, so that RequestHomeworkInfo can leave the
  // caller's value alone when none came.
  if (useTime != nullptr) {
    out.useTimeTaken = true;
    out.useTime = jsonvalue::ToInt(useTime);
  }
  if (kind == 1) {
    // Entities are read from the body even when the scores came from "last_complete". If an id
    // repeats, the later entry replaces the earlier one.
    Each(Member(body, "entity_info"), [&](const cJSON* e) {
      HomeworkEntityInfo info;
      info.entityForeignId = Text(e, "entity_foreign_id");
      info.totalPoint = Double(e, "total_point");
      info.orderCount = Int(e, "order_count");
      out.entities[info.entityForeignId] = info;
    });
    // Runs after the map is filled, since it looks up each detail's entity there. Two details of
    // 3.5 and 4 for one entity add 7.5 to its scoreSum and 2 to its scoredCount. A detail without
    // an entity stays in the list but is counted nowhere.
    for (const ScoreDetailEntry& d : out.details) {
      auto it = out.entities.find(d.entity_id);
      if (it == out.entities.end()) continue;
      it->second.scoreSum += d.real_score;
      ++it->second.scoredCount;
    }
  }
}

int HomeworkList::SubmitHomework(const JobServices::Requests& requests, const CString& homeworkId, int useTime,
                                 const CString& seqId) {
  std::vector<CString> params;
  AddCommon(requests, params, homeworkId);
  AddRequestParam(params, "id", homeworkId);
  CString useText;
  useText.Format("%d", useTime);
  AddRequestParam(params, "use_time", useText);
  AddRequestParam(params, "seq_id", seqId);
  AddRequestParam(params, "version", 2);
  JsonPtr reply(nullptr, &cJSON_Delete);
  const int code = Send(requests, "m/homework/submit", params, reply, true);
  // The pointer test guards the reads below. Code 0 without a reply object returns 0 with nothing
  // stored.
  if (code != 0 || !reply) return code;
  const cJSON* r = reply.get();
  const auto [point, avgPoint, totalPoint, complete] = homework_request::PointsOf(r);
  // Without the key the stored submit time is left as it is, not overwritten with a default.
  if (Has(r, "submit_time")) {
    SaveSubmitTime(homeworkId, CTimeUtil::TimeText(Seconds(r, "submit_time")));
  }
  CTblOpr::updatePaperPoints("", homeworkId, point, totalPoint, avgPoint, complete, true);
  CTblOpr::updateHomeworkCompleteCount(homeworkId, Int(r, "complete_count"), Int(r, "pass"));
  return code;
}

int HomeworkList::RequestHomeworkInfo(const JobServices::Requests& requests, const CString& homeworkId,
                                      std::vector<ScoreDetailEntry>& details, std::vector<RwResultRow>& questions,
                                      std::map<CString, HomeworkEntityInfo>& entities, int& useTime, int kind,
                                      bool preferLast) {
  std::vector<CString> params;
  AddCommon(requests, params, homeworkId);
  AddRequestParam(params, "homework_id", homeworkId);
  AddRequestParam(params, "version", 2);
  JsonPtr reply(nullptr, &cJSON_Delete);
  const int code = Send(requests, "m/homework/info", params, reply, false);
  if (code != 0 || !reply) return code;

  // The practice state is optional and is given the whole reply, not the parsed form.
  if (requests.homeworkPractice != nullptr) requests.homeworkPractice->Load(reply.get(), homeworkId);
  HomeworkInfoReply parsed;
  // The global result-view flag is read on each call and can turn the preference on, so equal
  // arguments may yield a different set of scores. It cannot turn off what the caller asked for.
  HomeworkInfo::ParseReply(reply.get(), kind, preferLast || FrameState::homeworkResultView.load(),
                           &CReadWriteTable::getPreOrder, parsed);
  for (const auto& draft : parsed.drafts) {
    EssayTbl::UpdateExDraft(EssayTbl::kHomeworkTable, homeworkId, draft.essayId, draft.text, draft.activeChildId);
  }
  for (const auto& score : parsed.essayScores) {
    // Only a stored link takes the scores; it keeps its draft and time.
    auto link = std::make_shared<EssayHwRow>();
    if (EssayTbl::LoadExRow(EssayTbl::kHomeworkTable, homeworkId, score.essayId, link) <= 0) continue;
    link->SeqID = score.seqId;
    link->Point = score.point;
    link->AvgPoint = score.avgPoint;
    EssayTbl::UpdateExRow(link);
  }
  if (parsed.submitTimeTaken) SaveSubmitTime(homeworkId, parsed.submitTime);
  // Only the outputs of the requested kind are replaced, and replaced whole, not appended to. The
  // others keep what the caller had in them.
  if (kind == 1) {
    details = std::move(parsed.details);
    entities = std::move(parsed.entities);
  } else if (kind == 4) {
    questions = std::move(parsed.questions);
  }
  if (parsed.useTimeTaken) useTime = parsed.useTime;
  return code;
}

int HomeworkList::GetScoreDetails(const JobServices::Requests& requests, const CString& homeworkId,
                                  std::vector<ScoreDetailEntry>& details,
                                  std::map<CString, HomeworkEntityInfo>& entities, int& useTime, bool preferLast) {
  std::vector<RwResultRow> unused;
  // Kind 1 never touches the questions, so the placeholder only satisfies the signature.
  return RequestHomeworkInfo(requests, homeworkId, details, unused, entities, useTime, 1, preferLast);
}

int HomeworkList::GetQuestionScores(const JobServices::Requests& requests, const CString& homeworkId,
                                    std::vector<RwResultRow>& questions, int& useTime, bool preferLast) {
  std::vector<ScoreDetailEntry> unusedDetails;
  std::map<CString, HomeworkEntityInfo> unusedEntities;
  return RequestHomeworkInfo(requests, homeworkId, unusedDetails, questions, unusedEntities, useTime, 4, preferLast);
}

int HomeworkList::ReloadHomeworkInfo(const JobServices::Requests& requests, const CString& homeworkId, int& useTime,
                                     bool preferLast) {
  std::vector<RwResultRow> questions;
  // The request comes before the transaction, so a failure returns with the stored results intact
  // and no transaction stays open while the network is awaited.
  if (GetQuestionScores(requests, homeworkId, questions, useTime, preferLast) != 0) return -1;
  CBaseOpr::beginTrans();
  // The reset has to precede the updates, and both share one transaction, so the cleared state is
  // not committed without the new scores.
  CReadWriteTable::resetResults(false, homeworkId);
  for (const RwResultRow& row : questions) CReadWriteTable::updateScore(row, false);
  // A failed commit gives the same -1 as a failed request, but useTime may already have been
  // changed by then.
  return CBaseOpr::commitTrans() ? 0 : -1;
}
