#pragma once
// CFollowPractiseHandler: the each-sentence view of the follow-reading study page. One row per
// sentence ("Layout\Follow\FollowPractiseItem.xml"): play the model sentence (tab
// "TabPlay_Practise"), record it with a count-down ring that stops the recording by itself and
// hands it to scoring ("TabRecord_Practise"), replay the recording, whose button carries the
// score badge ("TabReplay_Practise"). Page 0 of each tab is idle, page 1 active. The bottom
// button "BtnActionForEachOnly" moves to the next unscored sentence or submits the text.
//
// The frame owns the handler, its players and its window; it routes the rows' clicks and its
// scoring replies here. The scoring routes are those of the practice page (FollowScoringRoutes);
// a recording names its file "<Publishid>_<yyyymmddhhmmss>.wav" under userdata\record. Timer
// 1032 (score time-out) runs on the frame's window. Everything runs on the UI thread; the
// count-down runs as delayed tasks of the UI task window on the platform clock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "client/db/score_tables.h"
#include "client/db/word_table.h"
#include "client/practice/follow/follow_sentence_scoring.h"
#include "client/scoring/task_resource.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

using WordRowPtr = std::shared_ptr<WordRow>;

class CHomeworkTime;

struct FollowPractiseItem {
  int ItemID = 0;
  CString Publishid;
  CString Content;
  CString Translate;
  CString Role;
  float BeginTime = 0;
  float EndTime = 0;
  int PaperID = 0;  // the sentence's own record, where the item table has no row
  int SecID = 0;
  double ScoreMax = 0;
  DuiLib::CControlUI* item = nullptr;
  DuiLib::CTabLayoutUI* tabPlay = nullptr;
  DuiLib::CTabLayoutUI* tabRecord = nullptr;
  DuiLib::CTabLayoutUI* tabReplay = nullptr;
  DuiLib::CControlUI* btnReplay = nullptr;
  DuiLib::CControlUI* wordList = nullptr;
  DuiLib::CControlUI* translate = nullptr;
  DuiLib::CControlUI* ring = nullptr;
  CString replayPath;
  std::shared_ptr<HistoryScoreRow> score;  // empty until the sentence has a score
};
using FollowPractiseItemPtr = std::shared_ptr<FollowPractiseItem>;

class CFollowPractiseHandler : public DuiLib::INotifyUI {
 public:
  using PlayCallback = std::function<void(int id, bool playing)>;

  // The count-down's 20 ms steps run as this timer of the frame's window (the recording limit).
  static constexpr UINT_PTR kCountDownTimer = 1001;

  // The services are the run's (the item table the scoring resource is found by); a handler over
  // the run's homework use-time keeper (which outlives it) and its window's openers.
  CFollowPractiseHandler(const JobServices& services, CHomeworkTime& homeworkTime, const WindowOpeners& openers,
                         std::shared_ptr<FollowScoringRoutes> routes = std::make_shared<FollowScoringRoutes>());
  ~CFollowPractiseHandler() override;
  CFollowPractiseHandler(const CFollowPractiseHandler&) = delete;
  CFollowPractiseHandler& operator=(const CFollowPractiseHandler&) = delete;

  // "BtnListen" / "BtnPlayback": the callbacks with the control's id and whether it plays.
  void Notify(DuiLib::TNotifyUI& msg) override;
  void SetListenCallback(PlayCallback fn) { listen_ = std::move(fn); }
  void SetPlaybackCallback(PlayCallback fn) { playback_ = std::move(fn); }

  // Set-up, in this order.
  void Init(DuiLib::CPaintManagerUI* pm, const MainWndMsgParam& request);
  void SetWindow(HWND window) { window_ = window; }
  void SetPaperId(const CString& id) { paperId_ = id; }
  void SetHomeworkId(const CString& id) { homeworkId_ = id; }
  void SetRoles(const std::vector<WordRowPtr>& sentences);
  // The rows, once per empty container (type 1 prose, 2 dialogue); then the stored scores of a
  // sentence homework, the bottom button and the first unscored row.
  void BuildItems(DuiLib::CContainerUI* container, const std::vector<WordRowPtr>& sentences, int followType);

  int SelectSentence(int id);
  void ScrollToSentence(int id);
  void SelectFirstUnscored();
  void UpdateActionButton();
  void ShowTranslations(bool shown);
  void StopSelected();
  void StartRecordAndScore(int id);
  // One step of the recording count-down (the frame's timer 1001).
  void OnCountDownTick();
  // id 0: the sentence being recorded (or last recorded).
  void StopRecord(int id, bool score);
  int StopRecordAndScore(const CString& engineKind, int id);
  void ShowSentenceScore(int id, const HistoryScoreRow& row);
  void SetSentenceScore(const HistoryScoreRow& row);
  double GetSentenceScore(int id) const;
  TaskResourcePtr FindTaskById(const CString& taskId) const;
  FollowPractiseItemPtr FindFirstUnscored() const;
  void SetPlayStateByTag(const CString& tag, bool playing);
  void SetPlayState(int id, char letter, bool playing);
  CString GetRecordPath(int id) const;
  bool IsBusy() const { return busy_; }
  int Selected() const { return selected_; }
  // The homework's submission (or, for a redo, its use time only); callback on success.
  void Submit(const std::function<void()>& callback, const CString& text);
  void RestoreScores();

  const std::map<int, FollowPractiseItemPtr>& Items() const { return items_; }
  const std::map<int, TaskResourcePtr>& Tasks() const { return tasks_; }
  int RecordingId() const { return recordingId_; }
  // The task handed to scoring last, until an answer of it or the final time-out.
  const CString& WaitingTaskId() const { return waitingTaskId_; }
  void ClearWaitingTask() { waitingTaskId_.Empty(); }

  // The recorder (MicTap through CMicRecorder); tests stand in for it.
  std::function<bool(const CString& path)> startRecorder;
  std::function<void()> stopRecorder;
  // The loading window over the frame while a recording is scored.
  std::function<void()> showLoading;

  // The count-down of a sentence: (end − begin) × 1000 × 1.4 + 1000 ms in single precision, in
  // steps of 20 ms.
  static float CountDownMs(float beginSeconds, float endSeconds);
  static int CountDownSteps(float beginSeconds, float endSeconds);
  // The badge image of a score out of 100.
  static const char* ScoreIcon(double score);
  // A recording may be replayed from an http(s) address or a file inside userdata\record of
  // the program folder; three characters or fewer are nothing.
  static bool IsReplayablePath(const CString& path);

 private:
  FollowPractiseItemPtr Find(int id) const;
  void SetButton(const char* text, const char* data, bool enabled);

  const JobServices services_;
  CHomeworkTime& homeworkTime_;
  const WindowOpeners openers_;
  std::shared_ptr<FollowScoringRoutes> routes_;
  DuiLib::CPaintManagerUI* pm_ = nullptr;
  PlayCallback listen_;
  PlayCallback playback_;
  std::map<int, FollowPractiseItemPtr> items_;
  std::map<int, TaskResourcePtr> tasks_;
  std::vector<WordRowPtr> roles_;
  HWND window_ = nullptr;
  CString appFolder_;
  CString userFolder_;
  CString paperId_;
  CString homeworkId_;
  MainWndMsgParam request_;
  int selected_ = 0;
  bool busy_ = false;
  bool recording_ = false;
  int recordingId_ = 0;  // the recorder's tag: the sentence recording or last recorded
  CString waitingTaskId_;
  std::uint64_t session_ = 0;  // one per recording, so a stopped count-down ends
  int countStep_ = 0;
  int countSteps_ = 0;
  DuiLib::CContainerUI* container_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
