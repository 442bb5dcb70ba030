#pragma once
// The phonetic-symbol item window: the student works through a symbol paper's items one after
// the other as a challenge. Each item plays its scripted steps (pages, audio, video, waits,
// recordings, scripts), every recording is scored on one of the scoring routes, the result is
// stored, and once every item of the paper has a score the challenge is complete: "练习结束", and
// the student, having read the last result, asks for the paper's answer card (答题卡 or 下一题),
// which comes with the completion flag. An item's end before the last reads "本题结束".
//
// Files: symbol_item_frame.cpp (start-up, the item list, the current item, buttons, messages,
// exit, navigation and the challenge's completion), symbol_steps.cpp (the step player),
// symbol_scoring.cpp (the recording steps and the scoring routes, the scoring wait),
// symbol_reply.cpp (the scoring replies), symbol_result.cpp (the result, listening, replaying and
// the recordings the page asks to play).
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/exam/step_item_frame.h"
#include "client/practice/symbol/symbol_item_strategy.h"

class FrameMakers;
struct ScoreReply;
struct ScoreVerdict;

// The window's log entries carry its source name in place of their file (client/core/log.h).
#define SYMBOL_LOG(level, ...) VEK_LOG_AS(CSymbolItemFrameWnd::kLogSource, level, __VA_ARGS__)

class CSymbolItemFrameWnd : public CStepItemFrameWnd {
 public:
  static constexpr const char* kClassName = "NorvVekSymbolItemWnd";
  static constexpr const char* kLogSource = "symbol\\SymbolItemFrameWnd";
  // The bottom panel's rows (SetControlState).
  enum ControlState { kPlay = 0, kStop = 1, kComplete = 2, kRecordStop = 3, kScoring = 4, kStartRecord = 10, kStartToPlay = 11 };

  // The heap record of message 1184 (an item picked in the navigation window), freed here.
  using NaviPick = SymbolItemPick;

  // A window over the run's job services and homework use-time keeper (which outlive it).
  CSymbolItemFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CSymbolItemFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Registers the frame class "CSymbolItemFrameWnd" with the opener's values: homework id,
  // paper publish number, the from-learning flag.
  // The maker of the window; each window made gets a copy of the services (kept by reference:
  // the run's, which outlive the maker) and the run's homework use-time keeper.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                            RunState& run,
      const WindowOpeners& openers);
  // The window's title: the product title followed by "-音标练习-练习页".
  static CString WindowTitle();
  void SetFromLearning(bool v) { m_fromLearning = v; }

  // ---- the window (symbol_item_frame.cpp) ------------------------------------------------------
  void Init() override;
  void BuildItemTree() override;
  void RefreshSelectionStatus() override;
  // Its tree has no node to select.
  void SelectTreeItem() override {}
  // A homework exam: the history and return buttons stay hidden (SymbolItemStrategy::Buttons).
  bool IsHomeworkExam() const { return m_rules.HomeworkExam(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // The bottom panel in the row's state (see ControlState).
  void SetControlState(int n);
  // True when every item of the paper has a score and the paper was not complete when opened.
  bool CompletionCheck() const;

  // ---- the step player (symbol_steps.cpp) ------------------------------------------------------
  void OperFlow() override;
  void NextOperFlow() override;
  void PrevQuestion();
  void StopCurrentStep() override;
  void PauseStep();
  void ResumeStep();
  // A choice or fill-in item: scored by the answers its page hands over (the base's 1149), not
  // by the engine; its result comes when its steps end or when its answers are stored.
  static bool IsChoiceCategory(const CString& category);

  // ---- scoring (symbol_scoring.cpp, symbol_reply.cpp) -----------------------------------------
  // 1 when a route was started, -1 when the current item has no task for the item id.
  int StopRecordAndScore(const CString& engineText, int itemId);
  // The result of the current item: 1 = it was just scored (its total from its tasks, or the
  // section's total for a choice or fill-in item), 0 = the stored result. A call while one runs
  // is logged and ignored.
  void ShowResult(int mode) override;
  // A scoring reply (WM_COPYDATA).
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Timer 1019 found the page loaded: the item buttons, then ShowScoreDetails.
  void ShowSectionScore() override;
  // The page's score scripts of the current item (nothing for an item without a stored score).
  void ShowScoreDetails();
  // The recorder's level of 16-bit samples: 1000 × peak / 65535 (0 for an empty buffer).
  static unsigned RecordLevel(const std::int16_t* samples, int count);
  // The same of a recorder buffer of little-endian 16-bit samples.
  static unsigned RecordLevelOfBytes(const char* bytes, int count);
  // The verdict of one reply: the reject codes at or above the threshold count as success, any
  // other code but 0 is an engine error scored 0; a "resultmark" of "read_word" or
  // "read_sentence" carries the result detail.
  // The total and the word scores go through the window's job services' scores.
  static ScoreVerdict JudgeSymbolReply(const ScoreReply& reply, double threshold, const CString& category,
                                       const JobServices::Scores& scores);

  // ---- state the tests read --------------------------------------------------------------------
  bool Playing() const { return m_run.askBeforeExit; }
  bool Waiting() const { return m_wait.Waiting(); }
  int Remaining() const { return m_countDown.remaining; }
  bool CompletedAtOpen() const { return m_completedAtOpen; }
  size_t CompletedItems() const { return m_completed.size(); }
  const CString& CurrentTaskId() const { return m_taskId; }
  int ResultShows() const { return m_resultShows; }

 protected:
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  int ListenSpeed() const override { return VoiceSpeed(); }
  // A video that does not open is tried again a second later.
  unsigned VideoRetryDelayMs() const override { return 1000; }
  // A word or sentence item listens to its own model audio and replays its own recording; the
  // others those of their section.
  CString ListenMaterialPath() override;
  CString ReplayRecordingFile() override;
  // The scoring wait of this page kind (ms), shorter while the run scores while recording.
  int ScoringWaitMs() const;
  // The send steps' context of this window: its title, and the engine of each item's category.
  SendStepContext SendContext() const;

 private:
  void OnMediaEnd();
  // The current item's own page: the page of its first step when that is a "view.html", else the
  // window's empty page.
  void ShowItemPage();
  // The result step of ShowResult; false when the window went away meanwhile.
  bool PrepareResult(int mode);
  void OnNavigationPick(WPARAM wParam);
  void OnChallengeComplete();
  // The page's answers of the current choice item are stored (1172): its steps end at once.
  void OnChoicesScored();
  // The end of a choice item's steps: its result now (no engine wait); with a stored score it
  // joins the completion set.
  void ShowChoiceResult();
  // Every task of the item is scored and its steps have ended: it joins the completion set, its
  // result shows, and the challenge completes with the last one.
  void FinishScoredItem(PracticeItemInfo& item);
  // The answer card of the completed challenge, with the completion flag and the wrongbook's
  // candidates.
  void OpenCompletedCard();
  void ConfirmExit();
  void OpenNavigation();
  // Posts the request to the main window (freed there; here when the post fails).
  void OnResultWaitTimeout() override;
  // Ends the wait for scores without the result, as the time-out does once its warning is shown:
  // the stored scores kept, the item played again given back for another try.
  void AbandonResultWait();
  // Every task answered and some the engine could not judge (their message already shown):
  // the wait ends at once (AbandonResultWait), not at the time-out.
  void EndWaitOfUnjudged(const PracticeItemInfo& item);
  void PlayVideo(const ItemCtrlInfo& step, int attempt) override;
  void StartRecording(const ItemCtrlInfo& step);
  void StatusOf(const ItemCtrlInfo& step);

  DuiLib::CControlUI* m_startRecordBtn = nullptr;
  DuiLib::CControlUI* m_startToPlayBtn = nullptr;
  DuiLib::CControlUI* m_naviBtn = nullptr;

  bool m_fromLearning = false;
  bool m_completedAtOpen = false;
  bool m_challengeDone = false;  // every item scored in this run: the card comes when asked for
  bool m_recordStarted = false;
  bool m_startChosen = false;
  int m_lastAccessItem = 0;
  int m_resultShows = 0;
  CString m_savedStatus;
  CString m_taskId;
  // Item id -> item id of the items that hold a score.
  std::map<int, int> m_completed;
  std::atomic<bool> m_refreshing{false};
  // The recorder's window: the handle taken when the recording started.
  std::atomic<HWND> m_recordWindow{nullptr};
  static std::atomic<CSymbolItemFrameWnd*> s_recording;
  // The recorder's data callback (its thread), bound to the window's score services.
  static void OnRecordData(const char* bytes, int count, const JobServices::Scores& scores);

  // The rules of the phonetic-symbol window's kind (told whether the homework is an exam).
  SymbolItemStrategy m_rules;
};
