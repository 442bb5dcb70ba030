#pragma once
// Recording and scoring one sentence of the follow-reading practice page.
//
// Each recorded sentence owns one TaskResource in the task map (by item id), reused when the
// sentence is recorded again (new task id, file name and path). A recording names its file
// "<Publishid>_<yyyymmddhhmmss>.wav" under "<program>\userdata\record"; the result XML of a reply
// goes to "<program>\userdata\xml\<name without .wav>.xml". The routes (stream, cloud, engine
// host, online-file fallback) are FollowScoringRoutes, shared with the study frame.
//
// Replies ("resultmark" by WM_COPYDATA) are taken only for the task the page is waiting on: the
// current sentence's latest task id. A reply for another task of this page (a late answer after
// a time-out, a sentence already left) is logged and dropped; a reply whose id is no task of the
// page stores nothing and ends the wait. Timer 1001 limits the recording, timer 1032 the wait
// for a score: the first time-out switches stream scoring on and hands the sentence over again,
// the second stores a zero score. Every handled reply or final time-out signals score-done
// once. Everything runs on the page's UI thread.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/paper/score_result.h"
#include "client/practice/follow/follow_sentence.h"
#include "client/scoring/task_resource.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

class EngineHostWatch;

// The members of a scoring reply the page reads.
struct FollowReply {
  CString id;
  CString sender;
  CString task;
  CString category;
  int msgCode = 0;
  CString msgStr;
  CString resultXml;
  CString wavUrl;
  CString xmlUrl;
  double resultFs = 0;
};

// False when the text is not a JSON object. Members may be strings or numbers. A "resultmark" read
// is no longer watched by the watch given (the page's score services' hostWatch; null: nothing is
// told).
bool ParseFollowReply(const CString& text, FollowReply& out, EngineHostWatch* watch);

// What one reply means for its sentence. 28673, 28676 and 28678 count as success when
// "resultfs" reaches the reject threshold (clamped to 0..5).
struct FollowReplyVerdict {
  bool stores = false;     // an engine error (score 0) or a "resultmark" result
  bool unjudged = false;   // the engine could not judge it (IsUnjudgedCode): nothing stored
  bool engineError = false;
  int markLogResult = 0;   // -3, -1 (28676), -5 (28673) for errors; 1, or 0 for a zero score
  double engineScore = 0;  // adjusted, two decimals
  bool withDetail = false; // the result XML was parsed into detail
  ScoreResultDetail detail;
};
// The total and the word scores go through the run's score services (not filled: as the engine
// wrote them).
FollowReplyVerdict JudgeFollowReply(const FollowReply& reply, double rejectThreshold, const CString& category,
                                    const JobServices::Scores& scores);

// The scoring routes of one recording, by the process-wide switches. Virtual so that tests can
// stand in for the peers.
class FollowScoringRoutes {
 public:
  virtual ~FollowScoringRoutes() = default;
  // The owner's score services (set at its construction): the stream switch and the cloud route's
  // facade the cloud stream tasks go through (none: the cloud task is not sent).
  void UseScores(const JobServices::Scores& scores) { scores_ = scores; }
  // Recording starts with stream scoring on, on the task's engine kind (its region and its
  // account's score pattern): Livegrade (a busy stream suspended first) keyed by the stream key
  // and the sentence's publish id, or the cloud stream task of the text's paper resource.
  virtual void StartStream(HWND page, const CString& textId, const CString& streamKey, const CString& homeworkId,
                           const FollowSentenceInfo& s, TaskResource& task);
  // Recording stopped with stream scoring on: the cloud task finished, a busy Livegrade stream
  // stopped, else the recording scored as a file on a background job.
  virtual void FinishStream(HWND page, const CString& textId, const TaskResource& task, const CString& engineKind);
  // Stream scoring off: the "domark" text to the engine host window; false when there is none.
  virtual bool SendDomark(HWND page, const CString& pageTitle, const TaskResource& task, const CString& engineKind);
  // The "domark" text (id, task, sender, receiver, cancancel, content{wavefile, pprfile,
  // category, region}), written by the JSON writer.
  static CString DomarkText(const CString& taskId, const CString& sender, const TaskResource& task,
                            const CString& region);

 private:
  JobServices::Scores scores_;
};

// What the page hands its scoring.
struct FollowScoringPage {
  HWND window = nullptr;
  CString title;         // the window's title (the "domark" sender)
  CString textId;        // publish number of the text
  CString homeworkId;    // empty or "0" outside homework
  CString requestText;   // stored in every score row
  CString seqId;         // sequence id of this practice
  JobServices services;  // the run's (the item table the scoring resource is found by)
};

// The page's side of recording and scoring, set by the page (tests record them).
struct FollowScoringHooks {
  std::function<void(const CString& text)> infoBox;     // "数据异常, 请重新练习"
  std::function<void(const CString& text)> messageBox;  // "评分失败了！", "评分失败"
  std::function<void(int state)> buttonState;
  std::function<void(const CString& tip, const CString& animation)> tip;
  std::function<bool(const CString& path)> startRecorder;
  std::function<void()> stopRecorder;
  std::function<void()> scoreDone;
};

class FollowSentenceScoring {
 public:
  static constexpr UINT_PTR kRecordTimer = 1001;
  static constexpr UINT_PTR kScoreTimer = 1032;

  FollowSentenceScoring(FollowScoringPage page, FollowScoringHooks hooks,
                        std::shared_ptr<FollowScoringRoutes> routes = std::make_shared<FollowScoringRoutes>());

  // The page's sentence list and position.
  std::vector<FollowSentencePtr>& Sentences() { return sentences_; }
  void SetCurrent(int index) { current_ = index; }
  int Current() const { return current_; }
  void SetLastPlayable(int index) { lastPlayable_ = index; }
  FollowSentencePtr CurrentSentence() const;
  const std::map<int, TaskResourcePtr>& Tasks() const { return tasks_; }
  void ClearTasks() { tasks_.clear(); }
  const CString& WaitingTaskId() const { return waitingTaskId_; }

  // Starts recording the current sentence (and its stream scoring); shows the data error box
  // and records nothing when the sentence or its file name is not usable.
  void StartSentenceRecording();
  // Stops the recording and hands it to scoring; "评分失败了！" when that fails, and then the wait
  // ends at once (score-done) since no reply or time-out would end it.
  void StopAndScore();
  // -1 when the sentence has no task, 1 when handed on.
  int StopRecordAndScore(const CString& engineKind, int itemId);
  // A WM_COPYDATA text: 1 when it parsed as JSON, -1 otherwise ("评分失败").
  int OnCopyData(const CString& text);
  // Timer 1032.
  void OnScoreTimeout();

  // The recording limit of a sentence: (end - begin) × 1000 × 1.4 + 1000 ms.
  static unsigned RecordLimitMs(float beginSeconds, float endSeconds);
  // "<publishid>_<yyyymmddhhmmss>.wav" of the local time t.
  static CString RecordFileName(const CString& publishId, std::time_t t);
  // "<program>\userdata\xml\<record file without its last 4 characters>.xml"; empty for a name
  // of 4 characters or fewer.
  static CString ResultXmlPath(const CString& recordFile);

 private:
  FollowScoringPage page_;
  FollowScoringHooks hooks_;
  std::shared_ptr<FollowScoringRoutes> routes_;
  std::vector<FollowSentencePtr> sentences_;
  int current_ = 0;
  int lastPlayable_ = 1 << 30;
  std::map<int, TaskResourcePtr> tasks_;
  CString waitingTaskId_;  // the task handed to scoring, until its reply or final time-out
  std::map<std::string, int> issued_;  // every task id this page made, with its item id
  std::uint64_t sentAtMs_ = 0;

  void StoreZeroRow(FollowSentenceInfo& s);
  void FinishWait();
};
