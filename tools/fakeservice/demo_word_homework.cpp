/*
 * Serves a single word homework and remembers what students answered to it. The constructor builds
 * the question body once from the word routes, notes its question ids and registers four handlers;
 * the destructor removes them. Sync stores answers in the attempt of the call's token and sequence
 * id, works out the rates and, when the attempt is complete, has the student's list entry
 * rewritten. Detail and Drop read and remove those attempts, while Save and Restore carry them
 * across as JSON. The attempts are shared under mutex_; the body and question ids are fixed after
 * construction and read without it.
 */
#include "tools/fakeservice/demo_word_homework.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <tuple>

#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/demo_school_json.h"

namespace fake {

// The helpers have a name of their own: the fake library builds its files together.
namespace word_homework {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Takes a number or a numeric string, so "12" and 12 both give 12. A missing member, another type
// or text without leading digits gives 0, so a caller cannot tell these from a real 0.
int Int(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsNumber(item)) return item->valueint;
  if (cJSON_IsString(item)) return std::atoi(item->valuestring);
  return 0;
}

// The same leniency as Int, keeping the fraction: a score rate sent as "0.85" or 0.85 reads the
// same.
double Number(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item)) return std::atof(item->valuestring);
  return 0;
}

// What a question kind is called on the homework's page and its result's answer card.
const char* KindName(int kind) {
  switch (kind) {
    case 19: return "词义选择";
    case 17: return "单词跟读";
    default: return "单词练习";
  }
}

// The handlers below return this before they look at the homework id, so a call without a valid
// student learns nothing else.
ServiceReply Expired() { return ServiceReply::Error(20004, "登录已失效，请重新登录"); }

}  // namespace word_homework


// The list is a function static, so the returned reference stays valid for the whole run.
const std::vector<int>& DemoWordHomework::WordIds() {
  static const std::vector<int> ids = {101, 102, 103};
  return ids;
}

const std::vector<int>& DemoWordHomework::QuestionKinds() {
  static const std::vector<int> kinds = {19, 17};
  return kinds;
}

// The word routes are used during construction only and no reference to them is kept. The service
// is kept, because the destructor needs it, so it must outlive this object. Routes are added last:
// a handler can then rely on structBody_ and questionIds_ being ready.
DemoWordHomework::DemoWordHomework(SignedService& service, const WordRoutes& words, StudentCheck student,
                                   ListEdit relist)
    : service_(service), student_(std::move(student)), relist_(std::move(relist)) {
  word_homework::Json body(cJSON_Parse(words.HomeworkStructBody(WordIds(), QuestionKinds()).c_str()), &cJSON_Delete);
  cJSON* questions = cJSON_GetObjectItemCaseSensitive(body.get(), "word_question");
  // A body without a question array leaves questionIds_ empty; Rates then gives 0 for everything,
  // and the homework never counts as completed.
  for (cJSON* q = cJSON_IsArray(questions) ? questions->child : nullptr; q != nullptr; q = q->next) {
    questionIds_.push_back(word_homework::Int(q, "id"));
    const char* kind = word_homework::KindName(word_homework::Int(q, "question_type"));
    // Swaps a member inside the question, not the question itself, so stepping to q->next stays
    // valid.
    cJSON_ReplaceItemInObjectCaseSensitive(q, "type_name", cJSON_CreateString(kind));
  }
  // release() ends the smart pointer's ownership before the tree is handed on; with get() its
  // destructor would delete the tree as well.
  structBody_ = PrintAndDelete(body.release());
  // The handlers capture this, which is why the class is not copyable and why the destructor has
  // to take them off the service again.
  service_.AddRoute("m/homework/struct", [this](const ServiceCall& call) { return Struct(call); });
  service_.AddRoute("g/homework/score-sync", [this](const ServiceCall& call) { return Sync(call); });
  service_.AddRoute("g/homework/score-detail", [this](const ServiceCall& call) { return Detail(call); });
  service_.AddRoute("g/homework/score-drop", [this](const ServiceCall& call) { return Drop(call); });
}

// The names must match those the constructor added: a route left behind would call into a
// destroyed object.
DemoWordHomework::~DemoWordHomework() {
  for (const char* route :
       {"m/homework/struct", "g/homework/score-sync", "g/homework/score-detail", "g/homework/score-drop"}) {
    service_.RemoveRoute(route);
  }
}

HomeworkEntry DemoWordHomework::Entry(long long now) {
  word_homework::Json item(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(item.get(), "id", kId);
  cJSON_AddStringToObject(item.get(), "name", kName);
  cJSON_AddStringToObject(item.get(), "first_column_id", "127");
  cJSON_AddStringToObject(item.get(), "first_column_name", "单词");
  cJSON_AddStringToObject(item.get(), "resource_id", "2001");
  // Not begun; set yesterday and due in ten days (the list's last, after the school's homework);
  // the student's own class's (operation bit 2).
  cJSON_AddNumberToObject(item.get(), "status", 0);
  // Counted in seconds from the caller's time, 86400 to a day: for now = 1000000, "begin" is
  // 913600 and "end" 1864000.
  cJSON_AddNumberToObject(item.get(), "begin", static_cast<double>(now - 86400));
  cJSON_AddNumberToObject(item.get(), "end", static_cast<double>(now + 10 * 86400));
  cJSON_AddNumberToObject(item.get(), "operation", 2);
  cJSON_AddNumberToObject(item.get(), "practise_count", 1);
  cJSON_AddNumberToObject(item.get(), "total_point", 100);
  cJSON_AddNumberToObject(item.get(), "point", 0);
  cJSON_AddNumberToObject(item.get(), "complete", 0);
  HomeworkEntry entry;
  // This status belongs to the entry and is separate from the item's own "status", which is 0
  // above.
  entry.status = 1;
  entry.array = "word";
  entry.json = PrintAndDelete(item.release());
  return entry;
}

ServiceReply DemoWordHomework::Struct(const ServiceCall& call) const {
  if (!student_(call)) return word_homework::Expired();
  if (call.Param("id") != kId) return ServiceReply::Error(10404, "unknown homework " + call.Param("id"));
  // No lock is needed here, since the body does not change after construction.
  return ServiceReply::Ok(structBody_);
}

// Both rates are divided by the number of all questions, not of the answered ones, so gaps pull
// the score down. With six questions of which four are answered at 0.9, completion is 4 / 6 =
// 0.667 and the score 3.6 / 6 = 0.6.
std::pair<double, double> DemoWordHomework::Rates(const Attempt& attempt) const {
  // Without questions the divisions below would be 0 / 0.
  if (questionIds_.empty()) return {0, 0};
  double total = 0;
  int answered = 0;
  for (int id : questionIds_) {
    auto rate = attempt.rates.find(id);
    if (rate == attempt.rates.end()) continue;
    ++answered;
    total += rate->second;
  }
  const double n = static_cast<double>(questionIds_.size());
  return {answered / n, total / n};
}

// Checks and parsing come before the lock, so a refused call changes nothing. The attempt is then
// found or begun, its answers merged, and the rates computed from all it holds, not just from what
// this call sent. A student can thus sync in parts: three answers now and three later complete a
// homework of six.
ServiceReply DemoWordHomework::Sync(const ServiceCall& call) {
  if (!student_(call)) return word_homework::Expired();
  if (call.Param("homework_id") != kId) return ServiceReply::Error(10404, "unknown homework " + call.Param("homework_id"));
  word_homework::Json detail(cJSON_Parse(call.Param("detail").c_str()), &cJSON_Delete);
  // Text that does not parse gives a null pointer, which is no array either, so both cases end
  // here. An empty array passes and still begins or updates the attempt.
  if (!cJSON_IsArray(detail.get())) return ServiceReply::Error(10001, "detail is no answer list");
  const long long now = static_cast<long long>(std::time(nullptr));
  double completeRate = 0, scoreRate = 0;
  // A copy for the reply: once the lock is released, another call may move or erase the attempt in
  // its vector.
  Attempt kept;
  {
    // The lock covers this block only. relist_ is outside code and runs after it, as mutex_ is not
    // recursive and a callback that came back to Save or Restore would block forever.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Attempt>& attempts = attempts_[call.Param("token")];
    Attempt* attempt = nullptr;
    for (Attempt& a : attempts) {
      if (a.seqId == call.Param("seq_id")) attempt = &a;
    }
    if (attempt == nullptr) {
      attempts.push_back(Attempt{});
      // The pointer is taken after push_back, because growing the vector moves its elements.
      attempt = &attempts.back();
      attempt->seqId = call.Param("seq_id");
    }
    for (const cJSON* answer = detail->child; answer != nullptr; answer = answer->next) {
      const int question = word_homework::Int(answer, "question_id");
      bool known = false;
      for (int id : questionIds_) known = known || id == question;
      // Ids from outside the homework are dropped, so the rates count only real questions and
      // completion cannot pass 1.
      if (!known) continue;
      // The element still belongs to the parsed list, so a deep copy is printed and deleted.
      // Answer and rate are written as a pair, which keeps the keys of the two maps alike.
      attempt->answers[question] = PrintAndDelete(cJSON_Duplicate(answer, true));
      attempt->rates[question] = word_homework::Number(answer, "score_rate");
    }
    // Replaces the earlier value rather than adding to it: the client sends the attempt's time as
    // a whole.
    attempt->useTime = std::atoi(call.Param("use_time").c_str());
    attempt->updateTime = demo_school::LocalTimeText(now, "%Y-%m-%d %H:%M");
    std::tie(completeRate, scoreRate) = Rates(*attempt);
    kept = *attempt;
  }
  // The margin allows for floating point; one missing answer out of six gives 0.833, far below it.
  // This runs on every complete sync, so the list shows the score of the latest one. An empty
  // relist_ is skipped, since calling it would throw.
  if (completeRate > 0.9999 && relist_) {
    // The list names the completed homework's point and completion from now on.
    relist_(call.Param("token"), kId, [scoreRate](cJSON* item) {
      // cJSON appends a member without looking for one of the same name, so the old ones go first;
      // deleting an absent one, such as "avg_point" on a fresh entry, does nothing.
      for (const char* name : {"status", "point", "avg_point", "complete"}) {
        cJSON_DeleteItemFromObjectCaseSensitive(item, name);
      }
      cJSON_AddNumberToObject(item, "status", 1);
      // The rate is a fraction and the list wants points of 100: 0.85 becomes 85.
      cJSON_AddNumberToObject(item, "point", scoreRate * 100);
      cJSON_AddNumberToObject(item, "avg_point", scoreRate * 100);
      cJSON_AddNumberToObject(item, "complete", 100);
    });
  }
  word_homework::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "complete_rate", completeRate);
  cJSON_AddNumberToObject(reply.get(), "score_rate", scoreRate);
  cJSON_AddStringToObject(reply.get(), "update_time", kept.updateTime.c_str());
  return ServiceReply::Ok(PrintAndDelete(reply.release()));
}

ServiceReply DemoWordHomework::Detail(const ServiceCall& call) const {
  if (!student_(call)) return word_homework::Expired();
  word_homework::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON* details = cJSON_AddArrayToObject(reply.get(), "details");
  // Another homework's id gets an empty "details" here, not the 10404 that Struct and Sync answer.
  if (call.Param("homework_id") != kId) return ServiceReply::Ok(PrintAndDelete(reply.release()));
  std::lock_guard<std::mutex> lock(mutex_);
  auto mine = attempts_.find(call.Param("token"));
  // The conditional yields a temporary vector that lives as long as the loop, so a student without
  // attempts simply gives no rounds.
  for (const Attempt& a : mine != attempts_.end() ? mine->second : std::vector<Attempt>{}) {
    cJSON* d = cJSON_CreateObject();
    const auto [completeRate, scoreRate] = Rates(a);
    cJSON_AddStringToObject(d, "seq_id", a.seqId.c_str());
    cJSON_AddStringToObject(d, "update_time", a.updateTime.c_str());
    cJSON_AddNumberToObject(d, "use_time", a.useTime);
    cJSON_AddNumberToObject(d, "complete_rate", completeRate);
    cJSON_AddNumberToObject(d, "score_rate", scoreRate);
    cJSON* words = cJSON_AddArrayToObject(d, "word");
    // Stored texts are parsed again so that they nest as JSON objects instead of quoted strings.
    // The map puts them in order of question id, not of arrival.
    for (const auto& [question, text] : a.answers) cJSON_AddItemToArray(words, cJSON_Parse(text.c_str()));
    cJSON_AddItemToArray(details, d);
  }
  return ServiceReply::Ok(PrintAndDelete(reply.release()));
}

// Answers an empty object whether or not an attempt went, so repeating a drop does no harm.
ServiceReply DemoWordHomework::Drop(const ServiceCall& call) {
  if (!student_(call)) return word_homework::Expired();
  std::lock_guard<std::mutex> lock(mutex_);
  auto mine = attempts_.find(call.Param("token"));
  if (call.Param("homework_id") == kId && mine != attempts_.end()) {
    std::erase_if(mine->second, [&](const Attempt& a) { return a.seqId == call.Param("seq_id"); });
  }
  return ServiceReply::Ok("{}");
}

cJSON* DemoWordHomework::Save(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto mine = attempts_.find(token);
  // A student whose attempts were all dropped counts as having none.
  if (mine == attempts_.end() || mine->second.empty()) return nullptr;
  cJSON* out = cJSON_CreateArray();
  for (const Attempt& a : mine->second) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "seq_id", a.seqId.c_str());
    cJSON_AddStringToObject(o, "update_time", a.updateTime.c_str());
    cJSON_AddNumberToObject(o, "use_time", a.useTime);
    cJSON* answers = cJSON_AddArrayToObject(o, "answers");
    for (const auto& [question, answer] : a.answers) {
      cJSON* e = cJSON_CreateObject();
      cJSON_AddNumberToObject(e, "question", question);
      // The answer is saved as a string holding JSON, so Restore can put it back unparsed.
      cJSON_AddStringToObject(e, "answer", answer.c_str());
      const auto rate = a.rates.find(question);
      cJSON_AddNumberToObject(e, "rate", rate != a.rates.end() ? rate->second : 0);
      cJSON_AddItemToArray(answers, e);
    }
    cJSON_AddItemToArray(out, o);
  }
  return out;
}

// Replaces the student's attempts as a whole; a state that is null or no array leaves none. The
// new list is built before the lock is taken, so other calls wait only for the final move.
void DemoWordHomework::Restore(const std::string& token, const cJSON* state) {
  std::vector<Attempt> restored;
  const cJSON* a = nullptr;
  cJSON_ArrayForEach(a, (cJSON_IsArray(state) ? state : nullptr)) {
    Attempt attempt;
    attempt.seqId = demo_school::Text(a, "seq_id");
    attempt.updateTime = demo_school::Text(a, "update_time");
    attempt.useTime = static_cast<int>(demo_school::Number(a, "use_time"));
    if (attempt.seqId.empty()) continue;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, cJSON_GetObjectItemCaseSensitive(a, "answers")) {
      const int question = static_cast<int>(demo_school::Number(e, "question"));
      const cJSON* answer = cJSON_GetObjectItemCaseSensitive(e, "answer");
      // The same filter as in Sync: a saved state from another set of questions must not bring in
      // ids that Rates would not count.
      if (std::find(questionIds_.begin(), questionIds_.end(), question) == questionIds_.end() ||
          !cJSON_IsString(answer)) {
        continue;
      }
      attempt.answers[question] = answer->valuestring;
      attempt.rates[question] = demo_school::Number(e, "rate");
    }
    restored.push_back(std::move(attempt));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  attempts_[token] = std::move(restored);
}

}  // namespace fake
