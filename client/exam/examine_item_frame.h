#pragma once
// The exam item window in practice mode: the student works through a paper's sections one after
// another; each section is a scripted list of steps (a page, an audio or video file, a wait, a
// recording, a page script) whose spoken answers are scored, then the scores per section are
// shown.
//
// What it shares with the special training (the bottom panel, the count-down, pause and resume,
// listening and replaying, the page's recordings) is CStepItemFrameWnd's.
//
// Files: examine_item_frame.cpp (the window: start-up, the section tree, the current-section
// display, messages, clicks, the homework rules, the results, the start screen and the result
// card), examine_item_steps.cpp (the step player: steps, stepping back, the end of the paper,
// the page's material commands), examine_item_results.cpp (the send step, the reply handler,
// the section score display, the reset of stored scores, the retry of failed tasks).
#include <memory>
#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/exam/step_item_frame.h"

class FrameMakers;
struct TaskResource;
struct SendStepContext;

class CExamineItemFrameWnd : public CStepItemFrameWnd {
 public:
  static constexpr const char* kClassName = "NorvVekExamine";

  // The run's job services and configuration (the category lists) and its homework use-time
  // keeper, which outlive the window.
  CExamineItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CExamineItemFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Registers the frame class "CExamineItemFrameWnd" with the values the exam opener hands over:
  // paper name, paper number, homework id, follow-up id, wrong-book date, resume, request
  // number, origin class, origin title, results-review, wrong-book mode, wrong-book detail.
  // The maker of the window; each window made gets a copy of the services (kept by reference:
  // the run's, which outlive the maker), the run's configuration and its homework use-time keeper.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                            CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);

  void SetResume(bool v) { m_resume = v; }
  void SetReviewOnOpen(bool v) { m_resultsShown = v; }
  void SetOriginClass(const CString& v) { m_originClass = v; }

  // ---- the window (examine_item_frame.cpp) ----------------------------------------------------
  void Init() override;
  void OnPageInitComplete() override;
  void BuildItemTree() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int reason) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI& msg) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  // A scoring reply (WM_COPYDATA).
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void Redo();
  void ShowPlayControls(bool on);
  void ShowResultLayout(int card);
  // Page `page` of the box under the page (0 the video surface and the wrongbook's date, 1 the
  // start screen's result card).
  void ShowUnderTab(int page);
  // The box under the page shows while it holds something: the result card, the video surface
  // or the wrongbook's date; otherwise the page has the whole panel (an empty box stood under
  // the scores, framed in their colour).
  void UpdateUnderBrowser();
  void VideoSurfaceShown() override { UpdateUnderBrowser(); }
  void ShowResultCard();
  void ShowSectionTitle();

  // ---- the step player (examine_item_steps.cpp) -----------------------------------------------
  void OperFlow() override;
  void NextOperFlow() override;
  void PrevOperFlow(bool force);
  void StopCurrentStep() override;
  void PlayMaterialAudio(int kind) override;
  void PlayRecording(int kind) override;

  // ---- scoring (examine_item_results.cpp) -----------------------------------------------------
  // 1 after handing the task to a route (or finding no engine host), -1 when no task was found.
  int FinishScoring(const CString& engineType, int itemId, std::shared_ptr<TaskResource> task,
                    bool toEngineHost = false);
  void ShowSectionScore() override;
  // A scored sentence section: the words of the sentence whose page shows, in their colours.
  void ShowSentenceWords(const PracticeItemInfo& section);
  int ResetScoreInRecord();
  int RetryFailedTasks();

  // ---- state the tests read -------------------------------------------------------------------
  int SectionNumber() const { return m_sel.index; }
  int SectionCount() const { return static_cast<int>(m_sel.items.size()); }
  int Remaining() const { return m_countDown.remaining; }
  bool Playing() const { return m_run.askBeforeExit; }
  bool ResultsShown() const { return m_resultsShown; }
  bool Started() const { return m_started; }
  bool Waiting() const { return m_wait.Waiting(); }
  bool TimedOut() const { return m_timedOut; }
  bool NoSimulation() const { return m_noSimulation; }
  int VoiceTotal() const { return m_wait.VoiceTotal(); }
  int VoiceDone() const { return m_wait.VoiceDone(); }
  int VoiceFailed() const { return m_wait.VoiceFailed(); }
  void SetVoiceCounts(int total, int done, int failed) {
    m_wait.SetVoice(total, done, failed);
  }
  void SetChoiceCounts(int total, int done) {
    m_wait.SetChoice(total, done);
  }
  void SetWaiting(bool v) {
    if (v) {
      m_wait.Begin();
    } else {
      m_wait.End();
    }
  }

 protected:
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // The modal count-down dialog of a "wait" step.
  virtual void ShowCountDownDialog(int seconds);

 private:
  const ProgramConfigRecord& m_config;
  SendStepContext SendContext() const;
  CString WindowTitle() const;
  void OnMediaEnd();
  void OnCountDownTick() override;
  void OnResultWaitTimeout() override;
  void EndOfPaper();
  void PlayVideo(const ItemCtrlInfo& step, int attempt) override;
  void StartRecording(const ItemCtrlInfo& step);
  void MoveToSection(int number);
  void OnPlayRecordingRequest(WPARAM wParam, LPARAM lParam);
  void OnRedoRefused(const char* text);
  void ShowCurrentPage(bool reviewing);
  void UpdateReturnButton();
  // The page's command to the material audio or the recording playback (0 play or resume,
  // 1 pause, 2 stop while the description button shows): that player's button, gif, description
  // button, active flag and how it starts.
  void PlayerCommand(int kind, DuiLib::CControlUI* btn, DuiLib::CControlUI* gif, DuiLib::CControlUI* descBtn,
                     bool& active, void (CStepItemFrameWnd::*start)(bool));

  // Controls of the two panels (null when a layout lacks them).
  DuiLib::CControlUI* m_returnToExamine = nullptr;
  DuiLib::CControlUI* m_submit = nullptr;
  DuiLib::CControlUI* m_tabCtrl = nullptr;
  DuiLib::CControlUI* m_startSimMode = nullptr;
  DuiLib::CControlUI* m_leftNavi = nullptr;
  DuiLib::CControlUI* m_prevScore = nullptr;
  DuiLib::CControlUI* m_mistakeDate = nullptr;
  DuiLib::CControlUI* m_underBrowser = nullptr;
  DuiLib::CControlUI* m_contentLayout1 = nullptr;
  DuiLib::CControlUI* m_contentLayout2 = nullptr;

  int m_resumeSection = 0;
  int m_resumeItem = 0;

  bool m_resultsShown = false;
  bool m_started = false;
  bool m_resume = false;
  bool m_noSimulation = false;
  bool m_timedOut = false;
  bool m_skipOnce = false;
  bool m_singleSubmit = false;
  CString m_originClass;

  // The rules of the exam window's kind (the defaults).
  const ItemWindowStrategy m_rules{ItemWindowKind::Examine};
};
