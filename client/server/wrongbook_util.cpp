/*
 * Builds the wrongbook requests, sends them and turns their replies into plain structures. Each
 * request collects its name and value pairs on top of CommonParams, goes out through Send, and has
 * its JSON body read only when the code is 0. A listing runs from GetMistakeList through
 * ReadMistakeList to ReadMistake, then stores the sets it met and appends the mistakes to the
 * caller's group. The checks first gather ids from the local tables and then pick the unmistaken
 * ones out of the reply. No state is kept between calls; parsed JSON lives only inside the
 * function that parsed it, so readers copy out what they need.
 */
#include "client/server/wrongbook_util.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/thread_pool.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "platform/win/window.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Used for a mistake without an update time, so that ParseTimestamp gets a full date text instead
// of an empty one.
constexpr const char* kNoUpdateTime = "1970-01-01 00:00:00";

using jsonvalue::Member;

CString Text(const cJSON* object, const char* name) { return jsonvalue::ToString(Member(object, name)); }

int Int(const cJSON* object, const char* name) { return jsonvalue::ToInt(Member(object, name)); }

// Reads an integer member only when it is there (an absent key keeps the field).
void ReadInt(const cJSON* object, const char* name, int& field) {
  if (const cJSON* v = Member(object, name)) field = jsonvalue::ToInt(v);
}

// Follows the same rule as ReadInt, unlike Text and Int, whose result replaces the field whether
// or not the key is there.
void ReadText(const cJSON* object, const char* name, CString& field) {
  if (const cJSON* v = Member(object, name)) field = jsonvalue::ToString(v);
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The pairs every wrongbook request begins with.
std::vector<CString> CommonParams(const JobServices::Requests& requests, bool withParent) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", CString("test"));
  AddRequestParam(params, "token", CString(requests.Token().c_str()));
  if (withParent) {
    // The listing, summary and check requests ask for this pair; the update request goes without
    // it.
    AddRequestParam(params, "parent_account_id", ResourceRows::Of(requests).GetCurrentUserInfo().ParentID);
  }
  return params;
}

// Sends the request: -1 without a reply, else the reply's code; the body only for code 0.
int Send(const JobServices::Requests& requests, const char* route, const std::vector<CString>& params, CString& body,
         CString& message) {
  int code = -1;
  // A failed send gives -1 whatever it left in code, so callers need to test only for 0.
  if (!requests.Send(route, params, body, code, message)) return -1;
  return code;
}

// The printed JSON of an item ("" for none).
CString Printed(const cJSON* item) {
  if (item == nullptr) return CString();
  // cJSON hands over a heap buffer that must go back through cJSON_free, and null when printing
  // fails. The text is copied into out before the buffer is released.
  char* text = cJSON_PrintUnformatted(item);
  CString out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// The time comes from the enclosing mistake, so all entries of one mistake share it. real_score
// and rate_flag get fixed values and are not read from the reply.
ScoreDetailEntry ReadScoreEntry(const cJSON* e, std::int64_t time) {
  ScoreDetailEntry entry;
  entry.entity_id = Text(e, "entity_id");
  entry.order = Int(e, "order");
  entry.standard_score = jsonvalue::ToDouble(Member(e, "standard_score"));
  entry.rate = jsonvalue::ToDouble(Member(e, "score_rate"));
  entry.detail = Text(e, "detail");
  entry.audio = Text(e, "audio");
  entry.detail_file = Text(e, "detail_file");
  entry.client_time = time;
  entry.real_score = -1.0;
  entry.rate_flag = 1;
  return entry;
}

// One element of "mistake"; false when it is not a mistake object (the listing ends there).
bool ReadMistake(const cJSON* e, int type, WrongbookListReply& out) {
  // Both shape checks come before anything is added to out, so a rejected element leaves neither a
  // mistake nor a set behind. An absent "score_detail" is accepted and gives a mistake without
  // scores; one of another type is refused.
  if (!cJSON_IsObject(e)) return false;
  const cJSON* scores = Member(e, "score_detail");
  if (scores != nullptr && !cJSON_IsArray(scores)) return false;
  auto detail = std::make_shared<Wrongbook_Detail>();
  ReadText(e, "id", detail->id);
  ReadInt(e, "type", detail->type);
  ReadInt(e, "status", detail->status);
  ReadText(e, "update_time", detail->update_time);
  ReadText(e, "zip_url", detail->zip_url);
  ReadInt(e, "follow_type", detail->follow_type);
  ReadInt(e, "read_type", detail->read_type);
  ReadText(e, "entity_type", detail->entity_type);
  ReadText(e, "question_type", detail->question_type);
  ReadInt(e, "is_chapter", detail->is_chapter);
  const cJSON* setStruct = Member(e, "struct");
  // The type tested is the one the listing was asked for, not the element's own "type" read above.
  if (type == 1 && cJSON_IsObject(setStruct)) {
    detail->set_id = Text(setStruct, "set_id");
    const cJSON* contents = Member(setStruct, "contents");
    const cJSON* content = nullptr;
    // A null array makes the loop run zero times. Each content overwrites both fields, so the last
    // one's values remain. This has to run before the score loop, which looks at min_unit; without
    // a "struct" min_unit stays 0 and the order texts stay empty.
    cJSON_ArrayForEach(content, (cJSON_IsArray(contents) ? contents : nullptr)) {
      detail->real_id = Text(content, "real_id");
      detail->min_unit = Int(content, "min_unit");
    }
    WrongbookSetRow set;
    set.setId = detail->set_id;
    set.entityType = detail->entity_type;
    set.zipUrl = detail->zip_url;
    set.setName = Text(setStruct, "set_name");
    set.structJson = Printed(setStruct);
    out.sets.push_back(set);
  }
  const std::int64_t time =
      CTimeUtil::ParseTimestamp(detail->update_time.IsEmpty() ? CString(kNoUpdateTime) : detail->update_time);
  CString wrong, correct;
  const cJSON* score = nullptr;
  cJSON_ArrayForEach(score, scores) {
    ScoreDetailEntry entry = ReadScoreEntry(score, time);
    if (detail->min_unit == 2) {
      // A rate of exactly 60 counts as correct. Orders 1, 2 and 3 with rates 45, 60 and 80 give
      // "1," in wrong and "2,3," in correct.
      CString& orders = entry.rate < 60.0 ? wrong : correct;
      orders += Number(entry.order) + ",";
    }
    detail->score_details.push_back(entry);
  }
  // Drops the trailing comma, so the example above ends as "1" and "2,3". The emptiness test keeps
  // Left from being asked for a length of -1.
  if (!wrong.IsEmpty()) detail->wrong_orders = wrong.Left(wrong.GetLength() - 1);
  if (!correct.IsEmpty()) detail->correct_orders = correct.Left(correct.GetLength() - 1);
  out.details.push_back(detail);
  return true;
}

// The set stored under the resource id given (the active item's).
void StoreSet(const WrongbookSetRow& set, const CString& baseUrl, const CString& resId) {
  ResourceDetailRow existing;
  // A stored row is left untouched. The sets of a reply hold one entry per mistake, so the same
  // set can arrive here several times.
  if (CResourceDetailTable::getRowByPubNo(set.setId, &existing, "", true, "") > 0) return;
  ResourceDetailRow row;
  row.ResID = resId;
  row.PaperPubNo = set.setId;
  row.Type = set.entityType;
  row.Link = set.zipUrl;
  row.PaperName = set.setName;
  row.NewStruct = 1;
  row.Struct = set.structJson;
  row.BaseURL = baseUrl;
  CResourceDetailTable::saveRow(&row);
}

// The "entity_id" pair of a set's check; false (logged) when the set has no entity.
bool AddEntityIds(const CString& setId, std::vector<CString>& params) {
  // When no ids are found params stays unchanged, and both callers return -1 before anything is
  // sent.
  const std::vector<CString> ids = CTblOpr::getPaperEntityIDs(setId);
  if (ids.empty()) {
    VEK_LOG(LOG_ERROR, "No entityid in setid=%s", setId.GetString());
    return false;
  }
  AddRequestParam(params, "entity_id", WrongbookUtil::IdArrayJson(ids));
  return true;
}

}  // namespace

double WrongbookUtil::CorrectionPassShare(const CString& category) { return category == "topic" ? 0.6 : 0.8; }

// The maximum is tested first, so zero or a negative value never reaches the division. For
// "topic", 3 of 5 is 0.6, above 0.59999, and passes; for any other category 3 of 5 fails and 4 of
// 5 passes. The small margin also absorbs rounding in the division.
bool WrongbookUtil::CorrectionPasses(const CString& category, double total, double maximum) {
  // The page's bands start just below their line (79.999 %), as its colours do.
  return maximum > 0 && total / maximum > CorrectionPassShare(category) - 0.00001;
}

// Each item is handed over to the array, so the single cJSON_Delete frees the whole tree. cJSON
// escapes quotes and backslashes in the ids. An empty list gives "[]"; the callers here test for
// that first and leave the pair out.
CString WrongbookUtil::IdArrayJson(const std::vector<CString>& ids) {
  cJSON* array = cJSON_CreateArray();
  for (const CString& id : ids) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "id", id.GetString());
    cJSON_AddItemToArray(array, item);
  }
  CString text = Printed(array);
  cJSON_Delete(array);
  return text;
}

bool WrongbookUtil::ReadMistakeList(const CString& body, int type, WrongbookListReply& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  // Covers text that is not JSON too: the parse then gives null, which is not an object.
  if (!cJSON_IsObject(root.get())) return false;
  if (const cJSON* total = Member(root.get(), "total_count")) {
    out.hasTotal = true;
    out.totalCount = jsonvalue::ToInt(total);
  }
  out.baseUrl = Text(root.get(), "base_url");
  const cJSON* mistakes = Member(root.get(), "mistake");
  const cJSON* e = nullptr;
  // A missing "mistake" or one that is not an array reads as an empty listing, not as a failure.
  cJSON_ArrayForEach(e, (cJSON_IsArray(mistakes) ? mistakes : nullptr)) {
    if (!ReadMistake(e, type, out)) {
      // The function still returns true, so callers must look at this flag to tell a listing cut
      // short from a complete one.
      out.malformed = true;
      break;
    }
  }
  return true;
}

bool WrongbookUtil::ReadCheckReply(const CString& body, const std::vector<const char*>& arrays,
                                   std::vector<CString>& out) {
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!root) return false;
  for (const char* name : arrays) {
    const cJSON* array = Member(root.get(), name);
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(array) ? array : nullptr)) {
      if (!cJSON_IsObject(e)) continue;
      // Of {"id":"7","is_mistake":0} and {"id":"8","is_mistake":1} only "7" is appended. The ids
      // already in out are kept.
      if (Int(e, "is_mistake") == 0) out.push_back(Text(e, "id"));
    }
  }
  return true;
}

int WrongbookUtil::GetMistakeList(const JobServices::Requests& requests, CString& message, int type, int status, int random, int limit, int offset,
                                  const CString& maxId, const CString& maxUpdateTime,
                                  const std::shared_ptr<Wrongbook_Group>& group) {
  std::vector<CString> params = CommonParams(requests, true);
  AddRequestParam(params, "type", Number(type));
  AddRequestParam(params, "status", Number(status));
  AddRequestParam(params, "random", Number(random));
  AddRequestParam(params, "limit", Number(limit));
  AddRequestParam(params, "offset", Number(offset));
  AddRequestParam(params, "max_id", maxId);
  AddRequestParam(params, "max_update_time", maxUpdateTime);
  CString body;
  const int code = Send(requests, "m/mistake/list", params, body, message);
  // Without a group the request is still sent, but its reply is not read and no set is stored.
  if (code != 0 || !group) return code;
  WrongbookListReply reply;
  if (!ReadMistakeList(body, type, reply)) return code;
  if (reply.hasTotal) group->total_count = reply.totalCount;
  group->offset = offset;
  // Read once, so all sets of this page are stored under the same resource id.
  const CString resId = ResourceRows::Of(requests).GetCurrentUserInfo().ResID;
  for (const WrongbookSetRow& set : reply.sets) StoreSet(set, reply.baseUrl, resId);
  // Appends, so pages read into one group add up, while offset and total_count describe the latest
  // page. This and the storing of sets come before the malformed test, which is how the earlier
  // elements survive a bad one.
  group->details.insert(group->details.end(), reply.details.begin(), reply.details.end());
  if (reply.malformed) {
    // Each good element added one entry, so the size is the zero-based index of the bad one: after
    // three good mistakes the log names element 3.
    VEK_LOG(LOG_ERROR, "mistake list: element %d is not a mistake, listing ended",
            static_cast<int>(reply.details.size()));
    message = "错题数据错误";
    return kMalformedList;
  }
  return code;
}

int WrongbookUtil::GetMistakeSummary(const JobServices::Requests& requests, CString& message, int& toCorrectAudio, int& toCorrectReadWrite,
                                     int& correctedAudio, int& correctedReadWrite) {
  CString body;
  const int code = Send(requests, "m/mistake/summary", CommonParams(requests, true), body, message);
  if (code != 0) return code;
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  // A body that is not JSON leaves all four counts as the caller gave them, with code 0.
  if (!root) return code;
  if (const cJSON* counts = Member(root.get(), "to_correct_count"); cJSON_IsObject(counts)) {
    toCorrectAudio = Int(counts, "audio");
    toCorrectReadWrite = Int(counts, "read_write");
  }
  if (const cJSON* counts = Member(root.get(), "corrected_count"); cJSON_IsObject(counts)) {
    correctedAudio = Int(counts, "audio");
    correctedReadWrite = Int(counts, "read_write");
  }
  return code;
}

int WrongbookUtil::GetToCorrectCount(const JobServices::Requests& requests) {
  CString message;
  // Starting from 0 matters, since a count object absent from the reply leaves its variables
  // alone. With audio 3 and read_write 2 the result is 5.
  int toCorrectAudio = 0, toCorrectReadWrite = 0, correctedAudio = 0, correctedReadWrite = 0;
  if (GetMistakeSummary(requests, message, toCorrectAudio, toCorrectReadWrite, correctedAudio, correctedReadWrite) != 0) {
    return 0;
  }
  return toCorrectAudio + toCorrectReadWrite;
}

int WrongbookUtil::CheckMistake(const JobServices::Requests& requests, CString& message, const CString& setId, std::vector<CString>& notMistaken) {
  std::vector<CString> params = CommonParams(requests, true);
  if (!AddEntityIds(setId, params)) return -1;
  CString body;
  const int code = Send(requests, "m/mistake/check", params, body, message);
  // The reader's result is not passed on: a body that is not JSON leaves notMistaken as it was,
  // and the code is still 0.
  if (code == 0) ReadCheckReply(body, {"entity"}, notMistaken);
  return code;
}

void WrongbookUtil::CheckMistakeForWindow(const JobServices::Requests& requests, HWND window, std::weak_ptr<bool> alive, const CString& setId,
                                          std::function<void(const std::vector<CString>&)> apply) {
  // The task window belongs to the thread that first asks for it: this (UI) thread, not the pool's.
  CMessageWindow::Instance();
  // Everything is captured by value, because the job runs on a pool thread after this function has
  // returned and the caller's references may be gone.
  auto* job = new FunctionRequest([requests, window, alive, setId, apply = std::move(apply)] {
    CString message;
    std::vector<CString> ids;
    const int code = CheckMistake(requests, message, setId, ids);
    if (code != 0) VEK_LOG(LOG_WARNING, "wrongbook check of %s: %d", setId.GetString(), code);
    // The window may close while the request runs, so the token and the handle are tested inside
    // the posted call, right before apply, and not on the pool thread.
    CMessageWindow::Post(window, [window, alive, apply, ids] {
      if (!alive.expired() && ::IsWindow(window)) apply(ids);
    });
  });
  // A refused job still belongs to this function and is deleted here; apply is then never called.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) delete job;
}

int WrongbookUtil::CheckReadWriteMistake(const JobServices::Requests& requests, int kind, const CString& paperId, std::vector<CString>& notMistaken) {
  std::vector<CString> params = CommonParams(requests, true);
  // Kinds other than 0 and 2 take the same path as CheckMistake, with paperId as the set id.
  if (kind != 0 && kind != 2) {
    if (!AddEntityIds(paperId, params)) return -1;
  } else {
    std::vector<CString> questions;
    CReadWriteTable::getAllQuestionIds(questions);
    // Unlike in AddEntityIds, an empty list is no error here: its pair is left out and the request
    // still goes.
    if (!questions.empty()) AddRequestParam(params, "question", IdArrayJson(questions));
    std::vector<CString> compositions;
    CReadWriteTable::getEssayIds(kind == 0 ? "Essay_Write" : "Essay_HW", paperId, compositions);
    if (!compositions.empty()) AddRequestParam(params, "composition_id", IdArrayJson(compositions));
  }
  CString body, message;
  const int code = Send(requests, "m/mistake/check", params, body, message);
  // The order of the names sets the order of the result: entities, then compositions, then
  // questions.
  if (code == 0) ReadCheckReply(body, {"entity", "composition", "question"}, notMistaken);
  return code;
}

int WrongbookUtil::UpdateMistake(const JobServices::Requests& requests, CString& message, int& correctCount, const CString& setId, const CString& entityId,
                                 const CString& homeworkId, int type, const CString& mistakeId,
                                 const CString& resourceId, const CString& examId, const CString& compositionId,
                                 const CString& combinationId) {
  const bool realMistake = !mistakeId.IsEmpty() && mistakeId != "0";
  std::vector<CString> params = CommonParams(requests, false);
  AddRequestParam(params, "resource_id", resourceId);
  AddRequestParam(params, "type", Number(type));
  AddRequestParam(params, "homework_id", homeworkId);
  AddRequestParam(params, "set_id", setId);
  // The one pair left out when empty; the others are sent even with an empty value, mistake_id
  // included.
  if (!entityId.IsEmpty()) AddRequestParam(params, "entity_id", entityId);
  AddRequestParam(params, "exam_id", examId);
  AddRequestParam(params, "mistake_id", mistakeId);
  AddRequestParam(params, "combination_id", combinationId);
  AddRequestParam(params, "composition_id", compositionId);
  AddRequestParam(params, "sync", CString(realMistake ? "1" : "0"));
  CString body;
  const int code = Send(requests, "m/mistake/update", params, body, message);
  if (code != 0) return code;
  Json root(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (cJSON_IsObject(root.get())) {
    const cJSON* count = Member(root.get(), "correct_count");
    // A count that is absent or neither number nor string becomes 0. When the body is not an
    // object, correctCount keeps the caller's value.
    correctCount = cJSON_IsNumber(count) || cJSON_IsString(count) ? jsonvalue::ToInt(count) : 0;
  }
  return code;
}
