// The demo school's homework as each student has it: a paper homework's answers giving its
// progress and its end, the hand-in, the time used, the information route and the list each
// student is shown; what a student has worked on (the sets listed without "new"); and the
// predicted score of the mock tests the student finished and the class ranking of the last one.
#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_school_json.h"
#include "tools/fakeservice/user_record_routes.h"

namespace fake {

namespace {

// The classroom's progress record of a student (a JSON array of {"ppt_id", ...}).
constexpr const char* kClassProgressRecord = "Listen_Class_Complete_Rate";
constexpr const char* kClassRecordSystem = "4";

// Turns "0" into the empty id, the same value that keys answers given outside a homework in
// scores_.
std::string HomeworkOf(const ServiceCall& call, const char* name) {
  const std::string id = call.Param(name);
  return id == "0" ? std::string() : id;
}

// A page's figures as the script the page loads: a call of its function with them.
Reply PageScript(const char* function, const cJSON* figures) {
  // The result has the form showRank({...}); so loading it as a script runs the page's own
  // function with the figures as its argument.
  Reply reply;
  reply.body = std::string(function) + "(" + demo_school::Print(figures) + ");";
  reply.contentType = "application/javascript; charset=utf-8";
  return reply;
}

// Replaces (or adds) a number member of an object.
void SetNumber(cJSON* object, const char* name, double value) {
  // Deleting a member that is absent does nothing, so this serves for both adding and replacing. A
  // replaced member moves to the end of the object.
  cJSON_DeleteItemFromObjectCaseSensitive(object, name);
  cJSON_AddNumberToObject(object, name, value);
}

}  // namespace

// Works the figures out afresh from the kept answers on each call. It takes no lock, so the caller
// must hold scoresLock_. A homework without a basis or without kept answers gives the default
// progress.
DemoSchool::HomeworkProgress DemoSchool::ProgressOf(const std::string& token, const std::string& homeworkId) const {
  HomeworkProgress progress;
  const auto basis = data_.homeworkBasis.find(homeworkId);
  if (basis == data_.homeworkBasis.end()) return progress;
  const auto kept = scores_.find({token, basis->second.setId, homeworkId});
  if (kept == scores_.end()) return progress;
  progress.answers = kept->second;
  double sum = 0;
  int answers = 0;
  SumAnswers(kept->second, &sum, &answers);
  const DemoData::HomeworkBasis& b = basis->second;
  // Scales the sum of the answers to the homework's total. With 10 answers of 2 points each, a
  // total of 30 and a sum of 16, the point is 16 * 30 / 20 = 24 and the average 24 * 100 / 30 =
  // 80. The basis must therefore have non-zero answers, answerPoint and totalPoint.
  progress.point = sum * b.totalPoint / (b.answers * b.answerPoint);
  progress.avgPoint = progress.point * 100 / b.totalPoint;
  // Eight of 10 answers give 80; the cap keeps 12 kept answers for 10 expected ones from showing
  // 120.
  progress.complete = std::min(100.0, answers * 100.0 / b.answers);
  return progress;
}

// Gives the student a private copy of the listed homework on the first edit and edits that copy
// from then on, so homeworkEntries_ stays as it is for the other students. The caller must hold
// scoresLock_. The edit runs before this returns, which is why callers can pass lambdas that
// capture their locals by reference.
void DemoSchool::ReviseHomework(const std::string& token, const std::string& homeworkId,
                                const std::function<void(cJSON* item)>& edit) {
  auto revised = revised_.find({token, homeworkId});
  HomeworkEntry entry;
  if (revised != revised_.end()) {
    entry = revised->second;
  } else {
    // The id sits inside each entry's JSON, so the entries are parsed one by one until it matches.
    const auto base = std::find_if(homeworkEntries_.begin(), homeworkEntries_.end(), [&](const HomeworkEntry& e) {
      demo_school::Json item(cJSON_Parse(e.json.c_str()), &cJSON_Delete);
      return demo_school::Text(item.get(), "id") == homeworkId;
    });
    // An id that is not listed, the empty one included, is passed over silently: the edit does not
    // run and nothing is stored.
    if (base == homeworkEntries_.end()) return;
    entry = *base;
  }
  demo_school::Json item(cJSON_Parse(entry.json.c_str()), &cJSON_Delete);
  // An entry that does not parse to an object is left alone, so revised_ receives just entries
  // that could be edited.
  if (!cJSON_IsObject(item.get())) return;
  edit(item.get());
  entry.json = demo_school::Print(item.get());
  // A homework done is on the student's completed list.
  if (demo_school::Number(item.get(), "status") == 1) entry.status = 2;
  // Stored last, once both the JSON and the list status agree; the next edit starts from this
  // copy.
  revised_[{token, homeworkId}] = entry;
}

// Takes the entries by value and swaps in the student's revised copy wherever there is one, list
// status included. Order and number stay the same. It locks scoresLock_ itself, so it must not be
// called with the lock held.
std::vector<HomeworkEntry> DemoSchool::StudentsHomework(const ServiceCall& call, std::vector<HomeworkEntry> entries) const {
  const std::string token = call.Param("token");
  std::lock_guard<std::mutex> lock(scoresLock_);
  for (HomeworkEntry& e : entries) {
    demo_school::Json item(cJSON_Parse(e.json.c_str()), &cJSON_Delete);
    const auto revised = revised_.find({token, demo_school::Text(item.get(), "id")});
    if (revised != revised_.end()) e = revised->second;
  }
  return entries;
}

// Marks the work done, stamps the time and writes the result into the student's listed copy. The
// caller must hold scoresLock_ and must have put useTime and seqId into the work entry beforehand,
// as both are copied from there. A second call stamps a new time.
void DemoSchool::EndHomework(const std::string& token, const std::string& homeworkId, const HomeworkProgress& progress) {
  HomeworkWork& work = homeworkWork_[{token, homeworkId}];
  work.done = true;
  work.submitTime = demo_school::Now();
  const HomeworkWork ended = work;
  // A homework without a basis (its answers kept elsewhere) keeps the points it is listed with.
  const bool scored = data_.homeworkBasis.count(homeworkId) > 0;
  ReviseHomework(token, homeworkId, [&](cJSON* item) {
    SetNumber(item, "status", 1);
    if (scored) {
      SetNumber(item, "point", progress.point);
      SetNumber(item, "avg_point", progress.avgPoint);
    }
    // Complete is 100 however many answers were given, because the homework is over; the point
    // still reflects the answers.
    SetNumber(item, "complete", 100);
    SetNumber(item, "use_time", ended.useTime);
    SetNumber(item, "complete_count", 1);
    SetNumber(item, "pass", 1);
    // The sequence id is text, so SetNumber does not fit; the old member is removed by hand for
    // the same reason as there.
    cJSON_DeleteItemFromObjectCaseSensitive(item, "seq_id");
    cJSON_AddStringToObject(item, "seq_id", ended.seqId.c_str());
  });
}

// Takes no lock although it reads and changes shared maps, so the caller must hold scoresLock_.
// The progress comes from scores_, so an answer counts here just when it was stored before this
// call.
ServiceReply DemoSchool::HomeworkAnswer(const ServiceCall& call, const DemoData::HomeworkBasis& basis) {
  const std::string token = call.Param("token");
  const std::string id = HomeworkOf(call, "homework_id");
  const HomeworkProgress progress = ProgressOf(token, id);
  HomeworkWork& work = homeworkWork_[{token, id}];
  // Keeps the longest time reported: after 120, a late answer that says 90 leaves 120. A missing
  // parameter reads as 0 and changes nothing.
  work.useTime = std::max(work.useTime, std::atoi(call.Param("use_time").c_str()));
  if (!call.Param("seq_id").empty()) work.seqId = call.Param("seq_id");
  // An answer of a homework the student hands in later ("auto_submit" 0) does not end it.
  const bool handsIn = !(call.HasParam("auto_submit") && call.Param("auto_submit") == "0");
  // The bound stands for 100 with room for floating-point error; 9 of 10 answers give 90 and do
  // not end the homework. Checking done keeps a later answer from ending it again and moving its
  // submit time.
  if (progress.complete > 99.9999 && handsIn && !work.done) {
    EndHomework(token, id, progress);
  } else if (!work.done) {
    // The listed entry follows the progress while the homework is open. Once it is done, further
    // answers leave the entry alone, though the reply below still carries the newly computed
    // figures.
    const int useTime = work.useTime;
    ReviseHomework(token, id, [&](cJSON* item) {
      SetNumber(item, "point", progress.point);
      SetNumber(item, "avg_point", progress.avgPoint);
      SetNumber(item, "complete", progress.complete);
      SetNumber(item, "use_time", useTime);
    });
  }
  // Read after the branch above, since EndHomework may just have set done and submitTime.
  const HomeworkWork& now = homeworkWork_[{token, id}];
  demo_school::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "point", progress.point);
  cJSON_AddNumberToObject(reply.get(), "total_point", basis.totalPoint);
  cJSON_AddNumberToObject(reply.get(), "avg_point", progress.avgPoint);
  // The cast cuts the fraction off: 2 of 3 answers give 66, not 67, so rounding cannot show an
  // unfinished homework as 100.
  cJSON_AddNumberToObject(reply.get(), "complete", static_cast<int>(progress.complete));
  cJSON_AddNumberToObject(reply.get(), "complete_count", now.done ? 1 : 0);
  cJSON_AddNumberToObject(reply.get(), "pass", 1);
  // Echoes the score the client sent for this one answer; it plays no part in the point above.
  cJSON_AddNumberToObject(reply.get(), "real_score", std::atof(call.Param("score").c_str()));
  cJSON_AddNumberToObject(reply.get(), "submit_time", static_cast<double>(now.submitTime));
  return ServiceReply::Ok(demo_school::Print(reply.get()));
}

// Ends the homework whatever its progress. With 6 of 10 answers the reply says complete 100, while
// the point comes from those six.
ServiceReply DemoSchool::HomeworkSubmit(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  const std::string token = call.Param("token");
  const std::string id = HomeworkOf(call, "id");
  std::lock_guard<std::mutex> lock(scoresLock_);
  const HomeworkProgress progress = ProgressOf(token, id);
  HomeworkWork& work = homeworkWork_[{token, id}];
  // Time and sequence id must be in the work entry before EndHomework copies them into the list.
  work.useTime = std::max(work.useTime, std::atoi(call.Param("use_time").c_str()));
  if (!call.Param("seq_id").empty()) work.seqId = call.Param("seq_id");
  // Handed in: the homework is done with what the student answered.
  EndHomework(token, id, progress);
  const auto basis = data_.homeworkBasis.find(id);
  demo_school::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "point", progress.point);
  cJSON_AddNumberToObject(reply.get(), "avg_point", progress.avgPoint);
  // Without a basis the total falls back to 100 here, whereas HomeworkInfo reports 0.
  cJSON_AddNumberToObject(reply.get(), "total_point", basis != data_.homeworkBasis.end() ? basis->second.totalPoint : 100);
  cJSON_AddNumberToObject(reply.get(), "complete", 100);
  cJSON_AddNumberToObject(reply.get(), "complete_count", 1);
  cJSON_AddNumberToObject(reply.get(), "pass", 1);
  cJSON_AddNumberToObject(reply.get(), "submit_time", static_cast<double>(homeworkWork_[{token, id}].submitTime));
  return ServiceReply::Ok(demo_school::Print(reply.get()));
}

ServiceReply DemoSchool::HomeworkUseTime(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  const std::string token = call.Param("token");
  const std::string id = HomeworkOf(call, "homework_id");
  std::lock_guard<std::mutex> lock(scoresLock_);
  HomeworkWork& work = homeworkWork_[{token, id}];
  // Sets the time outright instead of keeping the longest one, so 60 after 120 gives 60. Negative
  // or unreadable values become 0.
  work.useTime = std::max(0, std::atoi(call.Param("use_time").c_str()));
  const int useTime = work.useTime;
  ReviseHomework(token, id, [&](cJSON* item) { SetNumber(item, "use_time", useTime); });
  return ServiceReply::Ok("{}");
}

// Describes the current attempt at the top level and, once the homework is done, repeats it under
// "last_complete" together with any essay marks.
ServiceReply DemoSchool::HomeworkInfo(const ServiceCall& call) {
  if (StudentOf(call) == nullptr) return demo_school::Expired();
  const std::string token = call.Param("token");
  const std::string id = HomeworkOf(call, "homework_id");
  std::lock_guard<std::mutex> lock(scoresLock_);
  const HomeworkProgress progress = ProgressOf(token, id);
  const auto found = homeworkWork_.find({token, id});
  // Uses find and a copy rather than operator[], so that asking about an untouched homework does
  // not create a work entry for it.
  const HomeworkWork work = found != homeworkWork_.end() ? found->second : HomeworkWork{};
  const auto basis = data_.homeworkBasis.find(id);
  // The attempt: its answers as synchronised, its point, completion and time.
  demo_school::Json attempt(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddStringToObject(attempt.get(), "seq_id", work.seqId.c_str());
  cJSON_AddNumberToObject(attempt.get(), "use_time", work.useTime);
  cJSON_AddNumberToObject(attempt.get(), "point", progress.point);
  cJSON_AddNumberToObject(attempt.get(), "total_point", basis != data_.homeworkBasis.end() ? basis->second.totalPoint : 0);
  cJSON_AddNumberToObject(attempt.get(), "avg_point", progress.avgPoint);
  // A homework handed in early shows 100 here, even if its answers amount to 60.
  cJSON_AddNumberToObject(attempt.get(), "complete", work.done ? 100 : progress.complete);
  cJSON_AddNumberToObject(attempt.get(), "status", work.done ? 1 : 0);
  cJSON_AddNumberToObject(attempt.get(), "pass", 1);
  if (work.done) cJSON_AddNumberToObject(attempt.get(), "submit_time", static_cast<double>(work.submitTime));
  cJSON* scores = cJSON_AddArrayToObject(attempt.get(), "score");
  for (const std::string& answer : progress.answers) {
    cJSON* e = cJSON_Parse(answer.c_str());
    // A kept answer that does not parse is left out, and the others are still sent.
    if (e == nullptr) continue;
    WithFiles(e);
    cJSON_AddNumberToObject(e, "timestamp", demo_school::Number(e, "client_time"));
    cJSON_AddItemToArray(scores, e);
  }
  // A marked essay homework: its essay's mark.
  cJSON* essays = nullptr;
  for (const std::string& seqId : essaysMarked_) {
    const EssayAttempt& essay = essays_.at(seqId);
    // An essay marked outside a homework has an empty homework id, and so does a call with "0";
    // without the last test the two would match.
    if (essay.token != token || essay.homework != id || id.empty()) continue;
    if (essays == nullptr) essays = cJSON_CreateArray();
    cJSON* e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "composition_id", essay.essay.c_str());
    cJSON_AddStringToObject(e, "seq_id", seqId.c_str());
    cJSON_AddNumberToObject(e, "point", essay.mark.point);
    cJSON_AddNumberToObject(e, "avg_point", essay.mark.total > 0 ? essay.mark.point * 100 / essay.mark.total : 0);
    cJSON_AddItemToArray(essays, e);
  }
  // Copied before "last_complete" is added, so the nested attempt does not contain itself. The
  // copies are deep, so each tree owns its nodes and can be deleted separately.
  demo_school::Json body(cJSON_Duplicate(attempt.get(), true), &cJSON_Delete);
  if (work.done) {
    // The attempt handed in is the last completed one.
    cJSON* last = cJSON_Duplicate(attempt.get(), true);
    // The essays now belong to this tree and are freed with it.
    if (essays != nullptr) cJSON_AddItemToObject(last, "composition_score", essays);
    cJSON_AddItemToObject(body.get(), "last_complete", last);
  } else {
    // An open homework has nowhere to attach the essays, so they are freed here; cJSON_Delete
    // accepts null when there were none.
    cJSON_Delete(essays);
  }
  return ServiceReply::Ok(demo_school::Print(body.get()));
}

// Looks in three places, any one of which is enough: kept answers, marked essays and the
// classroom's progress record. It takes no lock while reading scores_ and essaysMarked_, so the
// caller must hold scoresLock_.
bool DemoSchool::WorkedOn(const std::string& token, const std::string& setId) const {
  if (setId.empty()) return false;
  for (const auto& [key, answers] : scores_) {
    // The homework part of the key is ignored, so answers given within a homework count for the
    // set as well. A key with an empty list of answers does not count.
    if (std::get<0>(key) == token && std::get<1>(key) == setId && !answers.empty()) return true;
  }
  for (const std::string& seqId : essaysMarked_) {
    const EssayAttempt& essay = essays_.at(seqId);
    if (essay.token == token && essay.essay == setId) return true;
  }
  demo_school::Json lessons(cJSON_Parse(records_->ContentOf(token, kClassProgressRecord, kClassRecordSystem).c_str()),
                            &cJSON_Delete);
  // A record that is not a JSON array gives no lessons, and the search ends with false.
  for (const cJSON* l = cJSON_IsArray(lessons.get()) ? lessons->child : nullptr; l != nullptr; l = l->next) {
    if (demo_school::Text(l, "ppt_id") == setId) return true;
  }
  return false;
}

Reply DemoSchool::PredictScore(const Request& request) {
  // The form: "id=...&resource_id=...&token=..." (the values URL-encoded; the demo's are plain).
  std::map<std::string, std::string> form;
  // Cuts the body at each '&'. For "id=5&token=ab" the pieces start at 0 and 5, and the next
  // start, 14, lies past the size of 13 and ends the loop. An empty body makes one pass that
  // stores nothing.
  for (size_t at = 0; at <= request.body.size();) {
    const size_t end = std::min(request.body.find('&', at), request.body.size());
    const std::string pair = request.body.substr(at, end - at);
    const size_t eq = pair.find('=');
    // Splits at the first '=', so a value may contain more of them. A repeated name keeps its last
    // value, and a piece without '=' is dropped.
    if (eq != std::string::npos) form[pair.substr(0, eq)] = pair.substr(eq + 1);
    at = end + 1;
  }
  double score = 0;
  const int finished = ForecastOf(form["token"], &score);
  demo_school::Json reply(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(reply.get(), "code", 0);
  cJSON* data = cJSON_AddArrayToObject(reply.get(), "data");
  // With no finished mock test the reply is still code 0, but with an empty data array.
  if (finished > 0) {
    cJSON* prediction = cJSON_CreateObject();
    cJSON_AddStringToObject(prediction, "account_id", form["id"].c_str());
    cJSON_AddNumberToObject(prediction, "predict_score", score);
    cJSON_AddItemToArray(data, prediction);
  }
  return Reply::Json(200, demo_school::Print(reply.get()));
}

// Returns how many mock tests the student finished and puts their rounded average in *score, which
// is 0 when there are none. If columns is given, the rate of each section with finished sets is
// appended to it.
int DemoSchool::ForecastOf(const std::string& token, double* score,
                           std::vector<std::pair<std::string, double>>* columns) const {
  *score = 0;
  // An empty token is refused before the search, so it cannot match a student whose token is
  // empty.
  const bool known = !token.empty() && std::any_of(data_.students.begin(), data_.students.end(),
                                                   [&](const DemoStudent& s) { return s.token == token; });
  if (!known) return 0;
  double average = 0;
  const int finished = CompletedSets(token, "1", "模拟考试", &average);
  // Rounds to one decimal: 83.46 becomes 834.6, then 835, then 83.5.
  if (finished > 0) *score = std::round(average * 10) / 10;
  if (columns != nullptr) {
    for (const auto& [column, name] : StudyCentreColumns()) {
      double rate = 0;
      // A section without a finished set is left out rather than shown with a rate of 0.
      if (CompletedSets(token, column, name, &rate) > 0) columns->emplace_back(name, std::round(rate * 10) / 10);
    }
  }
  return finished;
}

// Reads the sections from the stored replies of the column route, so the figures use the same ids
// and names as that route's data. Rows lacking either one are skipped.
std::vector<std::pair<std::string, std::string>> DemoSchool::StudyCentreColumns() const {
  std::vector<std::pair<std::string, std::string>> columns;
  const auto route = data_.keyed.find("g/set/column-v2");
  if (route != data_.keyed.end()) {
    // Its sections by tag, in the tags' order: the mock tests first, then the special training.
    for (const auto& [tag, body] : route->second.second) {
      demo_school::Json sections(cJSON_Parse(body.c_str()), &cJSON_Delete);
      const cJSON* c = nullptr;
      cJSON_ArrayForEach(c, cJSON_GetObjectItemCaseSensitive(sections.get(), "data")) {
        const std::string column = demo_school::Text(c, "column_id");
        const std::string name = demo_school::Text(c, "column_name");
        if (!column.empty() && !name.empty()) columns.emplace_back(column, name);
      }
    }
  }
  // Reached when the route is absent or yields no usable row; the mock tests then remain as the
  // single section, so the result is not empty.
  if (columns.empty()) columns.emplace_back("1", "模拟考试");
  return columns;
}

Reply DemoSchool::GrowFigures(const Request& request) {
  double score = 0;
  std::vector<std::pair<std::string, double>> columns;
  const int finished = ForecastOf(request.Query("token"), &score, &columns);
  demo_school::Json figures(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(figures.get(), "finished", finished);
  // Null tells the page that there is no score yet, which a 0 would not. The columns can be filled
  // even then, because finished counts just the mock tests.
  if (finished > 0) {
    cJSON_AddNumberToObject(figures.get(), "score", score);
  } else {
    cJSON_AddNullToObject(figures.get(), "score");
  }
  cJSON* list = cJSON_AddArrayToObject(figures.get(), "columns");
  for (const auto& [name, rate] : columns) {
    cJSON* c = cJSON_CreateObject();
    cJSON_AddStringToObject(c, "name", name.c_str());
    cJSON_AddNumberToObject(c, "rate", rate);
    cJSON_AddItemToArray(list, c);
  }
  return PageScript("showGrow", figures.get());
}

// Finds the student's finished mock test with the latest sync time and returns false if there is
// none. It locks scoresLock_ itself, so RankFigures calls it without holding the lock.
bool DemoSchool::LastMockTestPoint(const std::string& token, double* point) const {
  demo_school::Json sets(cJSON_Parse(data_.setsJson.c_str()), &cJSON_Delete);
  const cJSON* rows = cJSON_GetObjectItemCaseSensitive(sets.get(), "data");
  int last = 0;
  std::lock_guard<std::mutex> lock(scoresLock_);
  for (const cJSON* row = cJSON_IsArray(rows) ? rows->child : nullptr; row != nullptr; row = row->next) {
    const std::string id = demo_school::Text(row, "id");
    const auto basis = data_.setProgress.find(id);
    // The empty homework id selects answers given to the set directly; the same set done within a
    // homework is not looked at.
    const auto kept = scores_.find({token, id, ""});
    const auto sync = lastSync_.find({token, id, ""});
    // Besides being of type "1", a test must have the total the ranking uses, as points out of
    // different totals could not be compared. An earlier sync than the best so far is skipped; on
    // a tie the later row wins.
    if (demo_school::Text(row, "type") != "1" || basis == data_.setProgress.end() ||
        basis->second.totalPoint != data_.classRankTotal || kept == scores_.end() || sync == lastSync_.end() ||
        sync->second < last) {
      continue;
    }
    double total = 0;
    int answers = 0;
    SumAnswers(kept->second, &total, &answers);
    // An unfinished test is passed over before last changes, so an older finished one keeps its
    // place.
    if (answers < basis->second.items) continue;
    // Sync times 5, 9 and 7 leave the second test chosen. Its point is rounded to two decimals, so
    // 27.456 becomes 27.46.
    last = sync->second;
    *point = std::round(total * 100) / 100;
  }
  return last > 0;
}

// An empty or unknown token still gets the whole ranking, but with no row marked as own and "own"
// set to null.
Reply DemoSchool::RankFigures(const Request& request) {
  const std::string token = request.Query("token");
  const auto student = std::find_if(data_.students.begin(), data_.students.end(),
                                    [&](const DemoStudent& s) { return !token.empty() && s.token == token; });
  // The classmates as seeded; the school's own students with the points of their last mock test,
  // and not ranked before they have one (a seeded point is no test they took).
  std::vector<DemoData::Ranked> ranked;
  // Each row is taken by value, so the point written below changes this reply's copy and not the
  // seeded data.
  for (DemoData::Ranked r : data_.classRank) {
    // The phone ties a ranking row to a student; a row without one stays a plain classmate with
    // its seeded point.
    const auto of = std::find_if(data_.students.begin(), data_.students.end(),
                                 [&](const DemoStudent& s) { return !r.phone.empty() && s.phone == r.phone; });
    if (of != data_.students.end() && !LastMockTestPoint(of->token, &r.point)) continue;
    ranked.push_back(r);
  }
  // Highest point first; the stable sort keeps equal points in their seeded order. Places simply
  // count on, so 28, 25 and 25 get places 1, 2 and 3.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const DemoData::Ranked& a, const DemoData::Ranked& b) { return a.point > b.point; });
  demo_school::Json figures(cJSON_CreateObject(), &cJSON_Delete);
  cJSON_AddNumberToObject(figures.get(), "total_point", data_.classRankTotal);
  cJSON* list = cJSON_AddArrayToObject(figures.get(), "students");
  cJSON* mine = nullptr;
  for (size_t i = 0; i < ranked.size(); ++i) {
    const bool isOwn = student != data_.students.end() && ranked[i].phone == student->phone;
    cJSON* row = cJSON_CreateObject();
    cJSON_AddNumberToObject(row, "place", static_cast<double>(i + 1));
    cJSON_AddStringToObject(row, "name", ranked[i].name.c_str());
    cJSON_AddNumberToObject(row, "point", ranked[i].point);
    cJSON_AddBoolToObject(row, "own", isOwn);
    cJSON_AddItemToArray(list, row);
    if (isOwn && mine == nullptr) {
      mine = cJSON_CreateObject();
      cJSON_AddNumberToObject(mine, "place", static_cast<double>(i + 1));
      cJSON_AddNumberToObject(mine, "point", ranked[i].point);
    }
  }
  // Null also covers a known student who has no finished mock test and was therefore left out of
  // the ranking.
  cJSON_AddItemToObject(figures.get(), "own", mine != nullptr ? mine : cJSON_CreateNull());
  return PageScript("showRank", figures.get());
}

}  // namespace fake
