#pragma once
// The practice record of the homework being worked on: its scores (the current attempt, the last
// completed one and the one shown before the latest load), its homework record as loaded and the
// record a practice window saved when the practice began. The run keeps one (its application
// context's), handed to its readers; read and written under its own lock, handed out as copies.
// The homework code fills it from the homework's info reply; the follow-reading practice stores
// the practice-in-progress record.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/db/homework_list.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"

// One scored entity of an attempt.
struct Score {
  CString EntityID;
  int Order = 0;
  std::int64_t Timestamp = 0;
  std::int64_t ClientTime = 0;
  double RealScore = 0;
  double StandardScore = 0;
  CString Detail;
  CString Audio;
  CString DetailFile;
};

// The dimension scores of an attempt.
struct DimensionScore {
  double IntegrityScore = 0;
  double FluencyScore = 0;
  double AccuracyScore = 0;
  double StressPronunciationScore = 0;
  double StandardScore = 0;
};

// One attempt of a homework.
struct HomeworkScore {
  double Point = 0;
  double AvgPoint = 0;
  double TotalPoint = 0;
  double Complete = 0;  // percent
  std::vector<std::shared_ptr<Score>> Scores;
  int UseTime = 0;
  int Status = 0;
  CString SubmitTime;
  CString SeqID;
  int IsTmp = 0;
  int Pass = 0;
  std::shared_ptr<DimensionScore> Dimensions;
};

struct cJSON;

class HomeworkPracticeState {
 public:
  // Takes the homework's info reply: the homework and its record, the attempt chosen so far as
  // the repetition, the current attempt from the top level and the last completed one from
  // "last_complete" (empty when missing).
  void Load(const cJSON* body, const CString& homeworkId);
  // Reads one attempt leniently (numbers from texts too, missing members 0 or ""); nothing for
  // an empty target. AvgPoint is point / total_point x 100, or avg_point x 100 without a total.
  static void ParseScore(const cJSON* object, const std::shared_ptr<HomeworkScore>& target);
  // The last completed attempt when it holds scores, else the current one when it does; empty
  // otherwise (and when either is missing).
  std::shared_ptr<HomeworkScore> ChooseScore() const;
  bool HasLastCompleteScores() const;
  // The current attempt's completion; 0 before a load, and for a per-sentence homework whose
  // finished current attempt has no last completed scores.
  double GetCurrentComplete() const;
  // Of the chosen attempt: its submit time, its latest client time of a score, whether passed.
  CString GetSubmitTime() const;
  std::int64_t GetLatestClientTime() const;
  bool IsPassed() const;
  // Writes the current attempt into the paper's score rows (a complete one as zeros).
  void StorePoints() const;

  CString GetHomeworkID() const;
  void SetHomeworkID(const CString& homeworkId);
  // The three attempts: the current one, the last completed one and the one shown before the
  // latest load; each may be empty.
  std::shared_ptr<HomeworkScore> GetCurrentScore() const;
  std::shared_ptr<HomeworkScore> GetLastCompleteScore() const;
  std::shared_ptr<HomeworkScore> GetRepetitionScore() const;
  void SetScores(std::shared_ptr<HomeworkScore> current, std::shared_ptr<HomeworkScore> lastComplete,
                 std::shared_ptr<HomeworkScore> repetition);
  tag_HomeworkItem GetHomework() const;
  void SetHomework(const tag_HomeworkItem& homework);
  tag_HomeworkItem GetPractiseHomework() const;
  void SetPractiseHomework(const tag_HomeworkItem& homework);
  // When the homework's last practice was completed (seconds since the epoch; 0 when none in
  // this run): the item windows compare it with the homework's latest practice record.
  std::int64_t GetLastCompleteTime() const;
  void SetLastCompleteTime(std::int64_t seconds);
  // Back to a new state (tests).
  void Reset();

 private:
  mutable vek::Mutex lock_;
  CString homeworkId_ GUARDED_BY(lock_);
  CString text2_ GUARDED_BY(lock_);
  std::shared_ptr<HomeworkScore> current_ GUARDED_BY(lock_);
  std::shared_ptr<HomeworkScore> lastComplete_ GUARDED_BY(lock_);
  std::shared_ptr<HomeworkScore> repetition_ GUARDED_BY(lock_);
  tag_HomeworkItem homework_ GUARDED_BY(lock_);
  tag_HomeworkItem practiseHomework_ GUARDED_BY(lock_);
  std::int64_t lastCompleteTime_ GUARDED_BY(lock_) = 0;
};

// True only when the member exists and is the literal true.
bool JsonGetBool(const cJSON* object, const char* name);

