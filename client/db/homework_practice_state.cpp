/*
 * Turns the service's JSON reply into attempt records and answers questions about the homework
 * being practised. Load reads the homework row and parses the reply before it takes the lock, then
 * puts everything in place in one locked step, so a reader sees either the old attempts or the new
 * ones. The questions about scores go through Choose, which picks between the last completed and
 * the current attempt. Getters copy the shared pointer and not the attempt behind it, so the lock
 * does not cover a change made through a returned pointer.
 */
#include "client/db/homework_practice_state.h"

#include <cjson/cJSON.h>

#include "client/core/json_value.h"
#include "client/db/tbl_opr.h"

namespace {

using jsonvalue::Member;
double Double(const cJSON* o, const char* name) { return jsonvalue::ToDouble(Member(o, name)); }
int Int(const cJSON* o, const char* name) { return jsonvalue::ToInt(Member(o, name)); }
CString Text(const cJSON* o, const char* name) { return jsonvalue::ToString(Member(o, name)); }
std::int64_t Seconds(const cJSON* o, const char* name) { return jsonvalue::ToSeconds(Member(o, name)); }
bool HasScores(const std::shared_ptr<HomeworkScore>& s) { return s && !s->Scores.empty(); }

// Takes no lock itself, because Load and ChooseScore call it with lock_ already held. Both
// attempts must exist, even if only one has scores: a current attempt with scores and a null
// lastComplete gives null. After a Load both exist, so a reply without "last_complete" falls
// through to the current attempt.
std::shared_ptr<HomeworkScore> Choose(const std::shared_ptr<HomeworkScore>& current,
                                      const std::shared_ptr<HomeworkScore>& lastComplete) {
  if (!current || !lastComplete) return nullptr;
  if (HasScores(lastComplete)) return lastComplete;
  if (HasScores(current)) return current;
  return nullptr;
}

}  // namespace

bool JsonGetBool(const cJSON* object, const char* name) { return cJSON_IsTrue(Member(object, name)); }

CString HomeworkPracticeState::GetHomeworkID() const {
  vek::MutexLock lock(lock_);
  return homeworkId_;
}

void HomeworkPracticeState::SetHomeworkID(const CString& homeworkId) {
  vek::MutexLock lock(lock_);
  homeworkId_ = homeworkId;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetCurrentScore() const {
  vek::MutexLock lock(lock_);
  return current_;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetLastCompleteScore() const {
  vek::MutexLock lock(lock_);
  return lastComplete_;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetRepetitionScore() const {
  vek::MutexLock lock(lock_);
  return repetition_;
}

// All three change under one hold of the lock, so Choose cannot pair a new current attempt with an
// old completed one.
void HomeworkPracticeState::SetScores(std::shared_ptr<HomeworkScore> current,
                                      std::shared_ptr<HomeworkScore> lastComplete,
                                      std::shared_ptr<HomeworkScore> repetition) {
  vek::MutexLock lock(lock_);
  current_ = std::move(current);
  lastComplete_ = std::move(lastComplete);
  repetition_ = std::move(repetition);
}

tag_HomeworkItem HomeworkPracticeState::GetHomework() const {
  vek::MutexLock lock(lock_);
  return homework_;
}

void HomeworkPracticeState::SetHomework(const tag_HomeworkItem& homework) {
  vek::MutexLock lock(lock_);
  homework_ = homework;
}

tag_HomeworkItem HomeworkPracticeState::GetPractiseHomework() const {
  vek::MutexLock lock(lock_);
  return practiseHomework_;
}

void HomeworkPracticeState::SetPractiseHomework(const tag_HomeworkItem& homework) {
  vek::MutexLock lock(lock_);
  practiseHomework_ = homework;
}

// Assigning a fresh record brings back its defaults, which are not all zero or empty: SetID is
// "0", Pass is 1 and DifficultyRate is -1.0.
void HomeworkPracticeState::Reset() {
  vek::MutexLock lock(lock_);
  homeworkId_.Empty();
  text2_.Empty();
  current_.reset();
  lastComplete_.reset();
  repetition_.reset();
  homework_ = tag_HomeworkItem();
  practiseHomework_ = tag_HomeworkItem();
  lastCompleteTime_ = 0;
}

std::int64_t HomeworkPracticeState::GetLastCompleteTime() const {
  vek::MutexLock lock(lock_);
  return lastCompleteTime_;
}

void HomeworkPracticeState::SetLastCompleteTime(std::int64_t seconds) {
  vek::MutexLock lock(lock_);
  lastCompleteTime_ = seconds;
}

// Fills the target in place. Plain values are overwritten, but Scores and Dimensions stay as they
// were when the reply lacks their member, so a reused target can keep parts of an earlier attempt.
// Load hands in new objects for this reason.
void HomeworkPracticeState::ParseScore(const cJSON* object, const std::shared_ptr<HomeworkScore>& target) {
  if (!target) return;
  HomeworkScore& s = *target;
  s.Point = Double(object, "point");
  s.TotalPoint = Double(object, "total_point");
  // The small threshold keeps a zero total from being divided by. A point of 45 from a total of 60
  // gives 0.75 and then 75; without a total, an avg_point of 0.8 gives 80.
  s.AvgPoint = s.TotalPoint > 0.000001 ? s.Point / s.TotalPoint : Double(object, "avg_point");
  s.AvgPoint *= 100;
  s.Complete = Double(object, "complete");
  s.UseTime = Int(object, "use_time");
  s.Status = Int(object, "status");
  s.SubmitTime = Text(object, "submit_time");
  s.SeqID = Text(object, "seq_id");
  s.IsTmp = Int(object, "is_tmp");
  s.Pass = Int(object, "pass");
  if (const cJSON* scores = Member(object, "score")) {
    // Cleared before the type check, so a "score" member that is not an array leaves the attempt
    // without scores, and Choose then passes over it.
    s.Scores.clear();
    if (cJSON_IsArray(scores)) {
      for (const cJSON* e = scores->child; e != nullptr; e = e->next) {
        auto score = std::make_shared<Score>();
        score->EntityID = Text(e, "entity_id");
        score->Order = Int(e, "order");
        score->Timestamp = Seconds(e, "timestamp");
        score->ClientTime = Seconds(e, "client_time");
        score->RealScore = Double(e, "real_score");
        score->StandardScore = Double(e, "standard_score");
        score->Detail = Text(e, "detail");
        score->Audio = Text(e, "audio");
        score->DetailFile = Text(e, "detail_file");
        s.Scores.push_back(std::move(score));
      }
    }
  }
  if (const cJSON* d = Member(object, "dimension_score")) {
    auto dims = std::make_shared<DimensionScore>();
    dims->IntegrityScore = Double(d, "integrity_score");
    dims->FluencyScore = Double(d, "fluency_score");
    dims->AccuracyScore = Double(d, "accuracy_score");
    dims->StressPronunciationScore = Double(d, "stress_pronunciation_score");
    dims->StandardScore = Double(d, "standard_score");
    s.Dimensions = std::move(dims);
  }
}

// The saved practice record and the last completion time are left alone: they belong to the
// practice in progress, not to the reply.
void HomeworkPracticeState::Load(const cJSON* body, const CString& homeworkId) {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);  // no lock held over the query
  auto current = std::make_shared<HomeworkScore>();
  auto lastComplete = std::make_shared<HomeworkScore>();
  ParseScore(body, current);
  ParseScore(Member(body, "last_complete"), lastComplete);
  vek::MutexLock lock(lock_);
  homeworkId_ = homeworkId;
  homework_ = homework;
  // Must run before the two assignments below, while current_ and lastComplete_ still hold the
  // previous load's attempts. On the first load both are null, so there is no repetition; on a
  // second load it is the attempt ChooseScore would have returned just before.
  repetition_ = Choose(current_, lastComplete_);
  current_ = std::move(current);
  lastComplete_ = std::move(lastComplete);
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::ChooseScore() const {
  vek::MutexLock lock(lock_);
  return Choose(current_, lastComplete_);
}

bool HomeworkPracticeState::HasLastCompleteScores() const {
  vek::MutexLock lock(lock_);
  return HasScores(lastComplete_);
}

double HomeworkPracticeState::GetCurrentComplete() const {
  vek::MutexLock lock(lock_);
  if (!lastComplete_ || !current_) return 0;
  // With Complete 100, Status 1 and no scores in the last completed attempt, a per-sentence
  // homework reports 0. With Status 0 the same attempt still reports 100.
  if (homework_.PerSentence && !HasScores(lastComplete_) && current_->Complete > 99.9999 && current_->Status == 1) {
    return 0;
  }
  return current_->Complete;
}

CString HomeworkPracticeState::GetSubmitTime() const {
  // ChooseScore takes and releases the lock itself. The returned pointer keeps the attempt alive
  // even if a Load replaces it meanwhile.
  const std::shared_ptr<HomeworkScore> chosen = ChooseScore();
  return chosen ? chosen->SubmitTime : CString();
}

// Starts from 0, so the result is 0 when no attempt is chosen or no score has a positive client
// time.
std::int64_t HomeworkPracticeState::GetLatestClientTime() const {
  const std::shared_ptr<HomeworkScore> chosen = ChooseScore();
  std::int64_t latest = 0;
  if (chosen) {
    for (const auto& score : chosen->Scores) {
      if (score && score->ClientTime > latest) latest = score->ClientTime;
    }
  }
  return latest;
}

bool HomeworkPracticeState::IsPassed() const {
  const std::shared_ptr<HomeworkScore> chosen = ChooseScore();
  return chosen && chosen->Pass == 1;
}

void HomeworkPracticeState::StorePoints() const {
  std::shared_ptr<HomeworkScore> current;
  CString setId, homeworkId;
  {
    // Copies what the write needs and releases the lock, so that no reader waits for the database.
    // The paper's number comes from the homework record and the homework's id from its own field;
    // the two have separate setters.
    vek::MutexLock lock(lock_);
    current = current_;
    setId = homework_.SetID;
    homeworkId = homeworkId_;
  }
  if (!current) return;
  // A complete attempt keeps its total, while point, average and completion go in as 0. Otherwise
  // completion is cut to a whole percent: 66.7 is stored as 66.
  if (current->Complete > 99.9999) {
    CTblOpr::updatePaperPoints(setId, homeworkId, 0, current->TotalPoint, 0, 0, false);
  } else {
    CTblOpr::updatePaperPoints(setId, homeworkId, current->Point, current->TotalPoint, current->AvgPoint,
                               static_cast<int>(current->Complete), false);
  }
}

bool HomeworkList::IsBelowAvgPoint(const HomeworkPracticeState& state, const CString& homeworkId) {
  tag_HomeworkItem homework = GetHomework(homeworkId);
  std::shared_ptr<HomeworkScore> result;
  if (homework.FirstColumnID == "9" && homework.PractiseCount > 1) {
    result = state.GetRepetitionScore();
    // Replaces the row just read, so the average compared below is the one saved when the practice
    // began and not one updated since.
    homework = state.GetPractiseHomework();
  } else {
    result = state.ChooseScore();
  }
  // The comparison is strict: 80 against 80 is not below. Having no attempt counts as below.
  return !result || result->AvgPoint < homework.AvgPoint;
}
