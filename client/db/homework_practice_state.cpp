#include "client/db/homework_practice_state.h"

HomeworkPracticeState& GetHomeworkPracticeState() {
  static auto* state = new HomeworkPracticeState;  // kept to the end: workers may still read it
  return *state;
}

CString HomeworkPracticeState::GetHomeworkID() const {
  std::lock_guard<std::mutex> lock(lock_);
  return homeworkId_;
}

void HomeworkPracticeState::SetHomeworkID(const CString& homeworkId) {
  std::lock_guard<std::mutex> lock(lock_);
  homeworkId_ = homeworkId;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetCurrentScore() const {
  std::lock_guard<std::mutex> lock(lock_);
  return current_;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetLastCompleteScore() const {
  std::lock_guard<std::mutex> lock(lock_);
  return lastComplete_;
}

std::shared_ptr<HomeworkScore> HomeworkPracticeState::GetRepetitionScore() const {
  std::lock_guard<std::mutex> lock(lock_);
  return repetition_;
}

void HomeworkPracticeState::SetScores(std::shared_ptr<HomeworkScore> current,
                                      std::shared_ptr<HomeworkScore> lastComplete,
                                      std::shared_ptr<HomeworkScore> repetition) {
  std::lock_guard<std::mutex> lock(lock_);
  current_ = std::move(current);
  lastComplete_ = std::move(lastComplete);
  repetition_ = std::move(repetition);
}

tag_HomeworkItem HomeworkPracticeState::GetHomework() const {
  std::lock_guard<std::mutex> lock(lock_);
  return homework_;
}

void HomeworkPracticeState::SetHomework(const tag_HomeworkItem& homework) {
  std::lock_guard<std::mutex> lock(lock_);
  homework_ = homework;
}

tag_HomeworkItem HomeworkPracticeState::GetPractiseHomework() const {
  std::lock_guard<std::mutex> lock(lock_);
  return practiseHomework_;
}

void HomeworkPracticeState::SetPractiseHomework(const tag_HomeworkItem& homework) {
  std::lock_guard<std::mutex> lock(lock_);
  practiseHomework_ = homework;
}

void HomeworkPracticeState::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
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
  std::lock_guard<std::mutex> lock(lock_);
  return lastCompleteTime_;
}

void HomeworkPracticeState::SetLastCompleteTime(std::int64_t seconds) {
  std::lock_guard<std::mutex> lock(lock_);
  lastCompleteTime_ = seconds;
}

bool HomeworkList::IsBelowAvgPoint(const CString& homeworkId) {
  HomeworkPracticeState& state = GetHomeworkPracticeState();
  const std::shared_ptr<HomeworkScore> score =
      state.GetHomeworkID() == homeworkId ? state.GetCurrentScore() : nullptr;
  if (!score) return true;
  return score->AvgPoint < GetHomework(homeworkId).AvgPoint;
}
