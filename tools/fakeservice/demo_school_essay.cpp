// The demo school's essay marking: each attempt marked from its text by its essay's rubric
// (demo_essay_marking.h), the poll, the result page's mark and the history of the attempts.
#include <cjson/cJSON.h>

#include <ctime>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_school_json.h"

namespace fake {

// Opens an attempt that holds just the student's token. Its essay stays empty until EssayMark
// fills it, and EssayPoll, EssayResult and EssayMarkOf read that empty field as "not marked yet".
// The number is raised before use, so a counter at 4 gives "demo-essay-5".
ServiceReply DemoSchool::EssayRecognize(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  std::lock_guard<std::mutex> lock(scoresLock_);
  const std::string seq = "demo-essay-" + std::to_string(++essaySeq_);
  essays_[seq].token = call.Param("token");
  return ServiceReply::Ok("{\"seq_id\":\"" + seq + "\"}");
}

// Works in two stages: the checks up to the rubric lookup leave the attempt as it was, so after an
// error a poll still answers -2; from there on the attempt is overwritten with the new text and
// mark.
ServiceReply DemoSchool::EssayMark(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  std::lock_guard<std::mutex> lock(scoresLock_);
  auto seq = essays_.find(call.Param("sequence_id"));
  // Another student's sequence id gets the same answer as one that does not exist.
  if (seq == essays_.end() || seq->second.token != call.Param("token")) {
    return ServiceReply::Error(10001, "unknown sequence id");
  }
  // A topic of an essay is marked by the topic's rubric, else by its essay's; the attempt is
  // the essay's.
  const std::string topic = call.Param("composition_id");
  const std::string parent = call.Param("parent_composition_id");
  auto rubric = data_.essayRubrics.find(topic);
  if (rubric == data_.essayRubrics.end()) rubric = data_.essayRubrics.find(parent);
  if (rubric == data_.essayRubrics.end()) return ServiceReply::Error(10001, "unknown essay");
  EssayAttempt& attempt = seq->second;
  // With composition_id 12 and parent 7, rubric 12 is tried before rubric 7, yet the attempt is
  // filed under 7. Without a parent it is filed under 12.
  attempt.essay = parent.empty() ? topic : parent;
  attempt.homework = call.Param("homework_id");
  attempt.text = call.Param("text");
  attempt.mark = marking_.Mark(attempt.text, rubric->second);
  attempt.marked = demo_school::Now();
  // A mismatch is kept in the attempt for EssayPoll to report, but the id stays out of
  // essaysMarked_, so the history, the homework and WorkedOn do not count it.
  if (attempt.mark.mismatch) return ServiceReply::Ok("{}");
  essaysMarked_.push_back(seq->first);
  if (!attempt.homework.empty()) {
    // The homework ends with its essay's mark: its point, rate and the marked attempt.
    const EssayMarkResult mark = attempt.mark;
    const std::string seqId = seq->first;
    HomeworkWork& work = homeworkWork_[{attempt.token, attempt.homework}];
    work.done = true;
    work.seqId = seqId;
    work.submitTime = attempt.marked;
    ReviseHomework(attempt.token, attempt.homework, [&](cJSON* item) {
      // cJSON's add functions append without looking for an equal name, so the old members go
      // first; otherwise the object would hold both.
      for (const char* name : {"status", "point", "avg_point", "complete", "seq_id"}) {
        cJSON_DeleteItemFromObjectCaseSensitive(item, name);
      }
      // Status 1 also makes ReviseHomework move the entry to the completed list.
      cJSON_AddNumberToObject(item, "status", 1);
      cJSON_AddNumberToObject(item, "point", mark.point);
      // A percentage: 12 of 15 points gives 80. A total of 0 gives 0 instead of a division by
      // zero.
      cJSON_AddNumberToObject(item, "avg_point", mark.total > 0 ? mark.point * 100 / mark.total : 0);
      cJSON_AddNumberToObject(item, "complete", 100);
      cJSON_AddStringToObject(item, "seq_id", seqId.c_str());
    });
  }
  return ServiceReply::Ok("{}");
}

// Takes scoresLock_ itself, and a std::mutex cannot be locked twice by one thread, so callers must
// not hold it. True is also returned for a mismatch, which the caller has to look up in the mark;
// on false *mark is untouched.
bool DemoSchool::EssayMarkOf(const std::string& seqId, EssayMarkResult* mark) const {
  std::lock_guard<std::mutex> lock(scoresLock_);
  const auto seq = essays_.find(seqId);
  if (seq == essays_.end() || seq->second.essay.empty()) return false;
  *mark = seq->second.mark;
  return true;
}

// Code -1 means an unknown id, -2 an attempt still without a mark, and 0 a finished one, whether
// marked or a mismatch.
Reply DemoSchool::EssayPoll(const Request& request) {
  const std::string seqId = request.Query("seq_id");
  std::lock_guard<std::mutex> lock(scoresLock_);
  auto seq = essays_.find(seqId);
  if (seq == essays_.end()) return Reply::Json(200, "{\"code\":-1}");
  if (seq->second.essay.empty()) return Reply::Json(200, "{\"code\":-2}");
  demo_school::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "code", 0);
  if (seq->second.mark.mismatch) {
    cJSON_AddStringToObject(reply.get(), "data", "mismatch");
    cJSON_AddStringToObject(reply.get(), "msg", seq->second.mark.message.c_str());
  } else {
    // "data" carries the marked attempt's sequence id (its result page's key).
    cJSON_AddStringToObject(reply.get(), "data", seqId.c_str());
    cJSON_AddNumberToObject(reply.get(), "score", seq->second.mark.point);
  }
  return Reply::Json(200, demo_school::Print(reply.get()));
}

Reply DemoSchool::EssayResult(const Request& request) {
  std::lock_guard<std::mutex> lock(scoresLock_);
  auto seq = essays_.find(request.Query("seq_id"));
  // The page has one failure code, so an unknown, an unmarked and a mismatched attempt all answer
  // -1.
  if (seq == essays_.end() || seq->second.essay.empty() || seq->second.mark.mismatch) {
    return Reply::Json(200, "{\"code\":-1}");
  }
  demo_school::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "code", 0);
  cJSON_AddNumberToObject(reply.get(), "point", seq->second.mark.point);
  cJSON_AddNumberToObject(reply.get(), "total", seq->second.mark.total);
  // The essay as written, and its words the dictionary does not know (the page marks them).
  cJSON_AddStringToObject(reply.get(), "text", seq->second.text.c_str());
  cJSON* misspelt = cJSON_AddArrayToObject(reply.get(), "misspelt");
  for (const std::string& w : seq->second.mark.misspelt) cJSON_AddItemToArray(misspelt, cJSON_CreateString(w.c_str()));
  return Reply::Json(200, demo_school::Print(reply.get()));
}

ServiceReply DemoSchool::EssayHistory(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  std::lock_guard<std::mutex> lock(scoresLock_);
  demo_school::Json detail(cJSON_CreateArray(), &cJSON_Delete);
  // Ids are in the order of marking, so the oldest attempt comes first.
  for (const std::string& seqId : essaysMarked_) {
    const EssayAttempt& attempt = essays_.at(seqId);
    // The stored essay is the parent where one was given, so a topic's attempts are found by the
    // parent's id.
    if (attempt.token != call.Param("token") || attempt.essay != call.Param("composition_id")) continue;
    const std::time_t t = static_cast<std::time_t>(attempt.marked);
    std::tm local{};
    localtime_r(&t, &local);
    char created[32];
    std::strftime(created, sizeof created, "%Y-%m-%d %H:%M:%S", &local);
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "seq_id", seqId.c_str());
    cJSON_AddNumberToObject(item, "point", attempt.mark.point);
    cJSON_AddNumberToObject(item, "total_point", attempt.mark.total);
    // Point over total without the factor 100 that EssayMark applies to the homework's avg_point:
    // the two members share a name but not a scale.
    cJSON_AddNumberToObject(item, "avg_point", attempt.mark.total > 0 ? attempt.mark.point / attempt.mark.total : 0);
    cJSON_AddStringToObject(item, "create", created);
    cJSON_AddItemToArray(detail.get(), item);
  }
  return ServiceReply::Ok("{\"detail\":" + demo_school::Print(detail.get()) + "}");
}

}  // namespace fake
