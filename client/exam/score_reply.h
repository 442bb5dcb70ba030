#pragma once
// The scoring-reply handler shared by the item windows. Every spoken answer becomes one scoring
// task; the scorer answers each with a JSON reply (WM_COPYDATA). HandleScoreReply reads the
// reply, drops duplicates, turns engine errors into failed or zero-scored tasks, applies the
// reject rule and the score adjustment, logs the attempt (MarkLog), stores the item's score row,
// queues the recording for upload, counts the task and tells whether the paper is complete.
//
// What differs between windows (memo texts, module, what happens before the first stored score,
// follow-up id) is a ScoreReplyPolicy; the window's counters and sections are a ScoreReplyState.
#include <functional>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/paper/score_result.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class EngineHostWatch;
class WindowOpeners;

class CHomeworkTime;
struct PracticeItemInfo;
struct TaskResource;
struct HistoryScoreRow;

// The members of one reply.
struct ScoreReply {
  CString id;
  CString sender;
  CString task;  // "resultmark" or "callback"
  int msgCode = 0;
  CString msgStr;
  CString category;
  CString resultXml;
  CString resultFs;
  CString wavUrl;
  CString xmlUrl;
};

// False when the text is not a JSON object. Number members of the content read as "%d" text. A
// "resultmark" read is no longer watched by the watch given (the caller's score services'
// hostWatch; null: nothing is told).
bool ParseScoreReply(const CString& text, ScoreReply& out, EngineHostWatch* watch);

// Message-code sets. The reject codes are the engine's verdicts on an answer it still scored: no
// speech or too quiet (28673, the engine host's code for no input too), another text (28676),
// disorder (28678), a low signal-to-noise ratio (28680) and clipping (28690).
bool IsResultCode(int code);  // 0, 28707 and the reject codes
bool IsRejectCode(int code);  // 28673, 28676, 28678, 28680, 28690
bool IsFailedCode(int code);  // 17, 28682, 28684, 28693, 100010114, INT_MIN, 8207, 1282

// The score of one reply on the 0..5 scale.
struct ScoreVerdict {
  bool engineError = false;  // code outside the result codes
  bool handled = false;      // an engine error or a "resultmark" result
  bool rejected = false;     // the reject rule applied
  double score = 0;          // two decimals
  ScoreResultDetail detail;  // empty when rejected or not parsed
  // False: the row gets no sub-scores, word list or result XML (the special training's
  // categories without detail).
  bool withDetail = true;
};

// The reject rule and the adjustment: threshold is the "pc_accept_reject_score" setting,
// paperType the paper's set type (for the adjustment store); the total and the word scores go
// through the run's score services (scores.adjustScore and adjustWordScores; not filled: as the
// engine wrote them).
ScoreVerdict JudgeReply(const ScoreReply& reply, double rejectThreshold, const CString& paperType,
                        const JobServices::Scores& scores);

// The item's points for a 0..5 score: full × score ÷ 5, eighth-point rounding when the rate scale
// (the active resource's rate_scale) asks for it, two decimals, never above the full score.
double TaskPoint(double fullScore, double score, int rateScale);

// The completion test: 0 when every task is scored, -1 when every task answered but some
// failed, 1 while something is outstanding (or the window is not waiting yet).
int CompletionParam(int scored, int failed, int total, bool waiting, int choiceDone, int choiceTotal);

// What one window differs in.
struct ScoreReplyPolicy {
  const char* moduleName = "Examine";
  // The simulated test writes "taskid: %s" (with a blank) in the engine-error memo.
  bool blankAfterTaskId = false;
  bool wrongbookFlag = false;
  // The mistake a wrongbook correction answers (the window's follow-up id): its rows carry it to
  // the upload, which reports the mistake revised. Empty: the rows name none.
  CString mistakeId;
  bool keepResultXmlWhenRejected = true;
  // The run's homework use-time keeper (the window's): the default store's upload row of a
  // homework takes its time. The default store refuses a row without one.
  CHomeworkTime* homeworkTime = nullptr;
  // The window's job services' tables: the default store writes the score tables in use of them
  // (not filled: the ordinary ones).
  JobServices::Tables tables;
  // Runs before a score row is stored (the simulated test resets the paper once).
  std::function<void(const TaskResource&)> beforeStore;
  // Stores the row; the default writes the score table and queues the upload. False when the
  // database refused the row (nothing queued either).
  std::function<bool(PracticeItemInfo& section, TaskResource& task, HistoryScoreRow& row)> store;
  // Runs in the default store once the row is stored and named its mistake, before its upload is
  // queued (the listening window keeps the row of a section scored as a whole).
  std::function<void(PracticeItemInfo& section, const HistoryScoreRow& row)> stored;
  // Replaces JudgeReply (the special training: any code but 0 is an engine error, the score is
  // adjusted by the engine-score rate table).
  std::function<ScoreVerdict(const ScoreReply&)> judge;
  // The score services of JudgeReply and of the task's points (the window's job services' scores:
  // the total's and the word scores' adjustment, the rate scale of the rows their requests carry).
  JobServices::Scores scores;
  // The MarkLog ResultStatus of an engine error by its code; unset: -3.
  std::function<int(int code)> errorStatus;
  // False: only an answer the engine could not judge (IsUnjudgedCode: busy, its model unavailable,
  // its host ended with the task) marks a task failed; any other engine error scores the task
  // with 0 points. True: every failed code does (IsFailedCode).
  bool failedCodes = true;
  // True: a task's points are full × score ÷ 5 to two decimals, without TaskPoint's eighths and
  // cap (the listening window).
  bool plainPoints = false;

  // ---- the upload record of the default store ----
  // The window's request services (its job services' requests), with which the default store's
  // upload record queues the row (their configuration's version in the score detail, their study
  // context's resource); not filled: the version empty, the study context not asked.
  JobServices::Requests requests;
};

// The window's scoring state the handler reads and counts.
struct ScoreReplyState {
  std::vector<PracticeItemInfo*> sections;  // by position 1..n
  CString pubNo;
  CString homeworkId;
  bool redo = false;
  CString paperItemId;
  CString paperItemType;
  int voiceTotal = 0;
  int scored = 0;
  int failed = 0;
  int choiceTotal = 0;
  int choiceDone = 0;
  bool waiting = false;
  double rejectThreshold = 0;
  // Set: the reply is matched against sections[0] only, without the position in the task id.
  bool currentSectionOnly = false;
};

// The error code of a task whose score the database refused (the table operations' failed
// change); the window's retry sends such a task again.
inline constexpr int kScoreNotStored = -9999;
// What the window shows then, as the follow-reading page does for its refused rows.
inline constexpr const char* kScoreNotStoredText = "成绩保存失败, 请重新练习";

struct ScoreReplyOutcome {
  int result = 0;      // 0 taken, -1 refused
  bool badText = false;  // the text did not parse: the window shows "评分失败"
  // The score row was refused by the database: the task stays unscored (failed where the policy
  // has failed codes) and the window shows kScoreNotStoredText (ShowScoreNotStored).
  bool notStored = false;
  // The reply carried no score (a code outside the result codes): what the window shows for it
  // (ScoreErrorText), the task scored 0 or, with a failed code, kept for the retry; empty
  // otherwise.
  CString errorText;
  // The engine could not judge the answer (IsUnjudgedCode), whatever the policy: no row stored,
  // the task unscored with its recording and its errorCode, counted as failed.
  bool unjudged = false;
  int completion = 1;  // CompletionParam after the reply: 0 / -1 post 1218
};

ScoreReplyOutcome HandleScoreReply(const CString& text, const ScoreReplyPolicy& policy, ScoreReplyState& state);

// True when every task of a section has answered and some of them hold no score: the engine
// could not judge them (IsUnjudgedCode as their errorCode) or the database refused their score
// row (kScoreNotStored). A window whose wait counts its scored tasks ends that wait then, as its
// time-out does, so that the student can record again at once.
bool AnsweredWithUnjudged(const PracticeItemInfo& section);

// Hooks for a window that handles its replies itself (one request at a time, its own rules) but
// writes the same MarkLog row and stores like the default policy. UseTime is the time since the
// last engine task (the window's score services' LastTaskTime) unless useTimeMs is given; the
// memo carries the version (the build's, of the window's score services' configuration).
void ScoreReplyMarkLog(const CString& pubNo, int resultStatus, const CString& markType, const CString& memo,
                       const JobServices::Scores& scores, int useTimeMs = -1);
// False when the database refused the row.
bool ScoreReplyStore(const ScoreReplyPolicy& policy, PracticeItemInfo& section, HistoryScoreRow& row);
// The toast of a refused score row (a toast: the scorer waits in SendMessage while it runs).
void ShowScoreNotStored(const WindowOpeners& openers, HWND window);
// The toasts a window shows after a reply: the refused row's, the engine error's message.
void ShowScoreReplyNotes(const WindowOpeners& openers, HWND window, const ScoreReplyOutcome& outcome);

// Why a stored answer scored nothing, in the words the practice window uses at once: "音量太小!"
// for an answer the engine heard no speech in (28673), "请正常朗读!" for one it refused; empty for
// anything else (no result, a result it accepted). The result is the text, or else the file
// the answer's result was kept in (the answer's recording name with ".xml", in the result folder).
CString RefusalText(const CString& resultXml, const CString& recordFile);
