#pragma once
// The special-training window: the student trains one section of a paper at a time. The left
// tree lists the sections with their scores; "PlayBtn" runs the current section's scripted steps
// (pages, audio, video, waits, recordings, scripts), which can be paused, resumed and stepped
// back and forth; every recording goes to the engine host as a "domark"; once every recording of
// the run has its score the section's answer page and score are shown. A run never moves on to
// another section.
//
// What it shares with the exam item window (the bottom panel, the count-down, pause and resume,
// listening and replaying, the page's recordings) is CStepItemFrameWnd's.
//
// Files: special_item_frame.cpp (the window: start-up, the section tree, the current-section
// display, buttons, messages), special_item_steps.cpp (the step player: steps, stepping back,
// the end of a run, the recorder's level),
// special_item_results.cpp (the send step, the replies, the result and the section's scores in
// the page).
#include <cstdint>
#include <memory>
#include <vector>

#include "client/core/program_config.h"
#include "client/exam/step_item_frame.h"

class FrameMakers;
struct TaskResource;
struct ScoreReply;
struct ScoreVerdict;

class CSpecialItemFrameWnd : public CStepItemFrameWnd {
 public:
  static constexpr const char* kClassName = "NorvVekSpecial";

  // The run's job services and configuration (the detail category list) and its homework use-time
  // keeper, which outlive the window.
  CSpecialItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CSpecialItemFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Registers the frame class "CSpecialItemFrameWnd" with the opener's values: paper title,
  // paper id (publish number), homework id.
  // The maker of the window; each window made gets a copy of the services (kept by reference:
  // the run's, which outlive the maker), the run's configuration and its homework use-time keeper.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                            CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  // The window's title: the product title followed by "-专项训练".
  static CString WindowTitle();

  // ---- the window (special_item_frame.cpp) ----------------------------------------------------
  void Init() override;
  void BuildItemTree() override;
  void RefreshSelectionStatus() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  // A scoring reply (WM_COPYDATA).
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // ---- the step player (special_item_steps.cpp) -----------------------------------------------
  void OperFlow() override;
  void NextOperFlow() override;
  void PrevOperFlow();
  void StopCurrentStep() override;
  // The recorder's data callback (any thread): the level of the buffer posted as 1134 to the
  // window titled WindowTitle().
  static void PostRecordLevel(const char* bytes, int count);
  // The largest absolute sample of 16-bit samples × 1000 / 65535 (0 for an empty buffer).
  static unsigned RecordLevel(const std::int16_t* samples, int count);

  // ---- scoring (special_item_results.cpp) -----------------------------------------------------
  void SendScoreTask(CString engineType, int itemId);
  void ShowResult(int mode) override;
  void ShowSectionScore() override;
  // The verdict of one reply: any code but 0 is an engine error scored 0; a "resultmark" is
  // adjusted by the engine-score rate table; sub-scores only for the detail categories.
  // The word scores go through adjustWordScores (the window's job services'); the rate table's
  // entry is the resource resId's (the current resource of the window's study context); the
  // sub-scores' eighths follow the rate scale (the active resource's rate_scale).
  static ScoreVerdict JudgeSpecialReply(const ScoreReply& reply, bool detailCategory, const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                                        const CString& resId, int rateScale);
  // The voice-done count of a run: the section's tasks that hold a score of this run (a
  // recording task loses its score when it records again). Counting the tasks rather than the
  // replies keeps an item recorded twice from ending the run before every item has its score.
  static int ScoredTasks(const PracticeItemInfo& section);

  // ---- state the tests read -------------------------------------------------------------------
  int SectionCount() const { return static_cast<int>(m_sel.items.size()); }
  int Remaining() const { return m_countDown.remaining; }
  bool Running() const { return m_run.askBeforeExit; }
  bool Waiting() const { return m_wait.Waiting(); }
  bool Recorded() const { return m_recorded; }
  int VoiceDone() const { return m_wait.VoiceDone(); }
  const CString& CurrentTaskId() const { return m_taskId; }
  // True when the section's category occurs in the detail-category setting.
  bool IsDetailCategory(const CString& category) const;

 protected:
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The material and the recording play at the speed chosen in the volume window.
  int ListenSpeed() const override { return VoiceSpeed(); }

 private:
  const ProgramConfigRecord& m_config;
  void AddSectionNode(PracticeItemInfo& section);
  void OnMediaEnd();
  void OnScoreWaitEnd(LPARAM mode);
  void OnResultWaitTimeout() override;
  // Ends the wait for scores without the result, as the time-out does once its warning is shown:
  // the stored scores kept, the section list unlocked given back for another try.
  void AbandonResultWait();
  // Every task answered and some the engine could not judge (their message already shown):
  // the wait ends at once (AbandonResultWait), not at the time-out.
  void EndWaitOfUnjudged(const PracticeItemInfo& section);
  void PlayVideo(const ItemCtrlInfo& step, int attempt) override;
  void StartRecording(const ItemCtrlInfo& step);
  void ShowSectionPage(const ItemCtrlInfo& first);
  void ShowAnswerPage();
  void SetNodeScore(PracticeItemInfo& section, bool zeroWhenAbsent);

  bool m_recorded = false;
  CString m_taskId;
  // A practice step has reset the section's chosen answers since the item was shown (once an item).
  bool m_practiseReset = false;

  // The rules of the special training's kind (the defaults).
  const ItemWindowStrategy m_rules;
};
