#pragma once
// The simulated test window: plays a whole paper from its first section to its last as an exam
// would, records every spoken answer and starts one scoring task per recording, then waits for
// the scores behind the loading-score window.
//
// The step player (examine_sim_steps.cpp) walks the "ItemCtrl" rows of each section: a page, an
// audio or video file, a wait, a recording, a page script or a text change, each driven by the
// count-down timer 1005 or the media end (1125). The layout displays (examine_sim_display.cpp)
// show per layout version ("1" .. "5") whether to listen or speak and how long a step still runs.
// Replies and results (WM_COPYDATA, 1149, 1172, 1216, 1217, 1222) are handled by the result side
// (examine_sim_results.cpp) through the shared scoring-reply handler (score_reply.h).
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/core/mic_recorder.h"
#include "client/core/program_config.h"
#include "client/core/run_state.h"
#include "client/frame/frame_skeleton.h"
#include "client/db/practice_item_info.h"
#include "client/exam/result_wait.h"
#include "client/ui/item_cursor.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CHomeworkTime;
class CMediaPlayer;
class CVolumeUtil;
class CPaperV2Reader;
struct TaskResource;
struct SendStepContext;

// One section of the paper: its record and its step list.
struct SimSection {
  PracticeItemInfo info;
  ItemCursor steps;
};

class CExamineSimModeWnd : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kTimerCountDown = 1005;
  static constexpr UINT_PTR kTimerResultWait = 1032;
  static constexpr UINT_PTR kTimerLevel = 1036;
  static constexpr UINT_PTR kTimerUseTime = 1056;
  static constexpr const char* kClassName = "NorvVekExamineSimModeWnd";

  // The run's job services, which the window's jobs are handed, its configuration, which gives
  // the look (its exam simulation version, read once here), and its homework use-time keeper
  // (which outlives the window).
  CExamineSimModeWnd(const JobServices& services, const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CExamineSimModeWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // What the opener hands over before the window is created.
  void SetSetId(const CString& v) { m_setId = v; }
  void SetRequestText(const CString& v) { m_requestText = v; }
  void SetHomeworkId(const CString& v) { m_homeworkId = v; }
  void SetResume(bool v) { m_resume = v; }
  const CString& SetId() const { return m_setId; }
  const CString& RequestText() const { return m_requestText; }
  const CString& HomeworkId() const { return m_homeworkId; }
  // Registers the frame class "CExamineSimModeWnd", made with what the opener hands over in its
  // order: the request text (the request's second text), the set id (the paper's publish number),
  // the homework id and the resume flag.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                            CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  // The layout file of a layout version ("1" and any unknown value: the default layout).
  static const char* LayoutFileOf(const CString& version);

  // ---- the step player (examine_sim_steps.cpp) ---------------------------------------------
  void OperFlow();
  void NextOperFlow();
  void StopCurrentStep();
  // Ends the scoring of one recording on its route: with no task, the item's task of the
  // current section.
  void FinishScoring(std::shared_ptr<TaskResource> task, int itemId, CString engineType);

  // ---- the layout displays (examine_sim_display.cpp) ---------------------------------------
  void ResetLayoutState();
  void ShowRecordStart();
  void ShowCountDownStart(const ItemCtrlInfo& step);
  void ShowStepState(const ItemCtrlInfo& step);
  void ShowCountDownTick(const ItemCtrlInfo& step);
  void ShowCountDownEnd();
  void ShowPlayState(int state);
  void SwitchRecordOrWaveTab(int state);
  void ShowSkipReset();
  void OnLevelTimer();
  void OnWaveLevel(WPARAM level);
  void OnMicLevel(const short* samples, int count);

  int VoiceDone() const { return m_wait.VoiceDone(); }
  int VoiceFailed() const { return m_wait.VoiceFailed(); }
  int ChoiceDone() const { return m_wait.ChoiceDone(); }
  // ---- state the tests read ------------------------------------------------------------------
  const CString& Version() const { return m_version; }
  int SectionNumber() const { return m_section; }
  int SectionCount() const { return static_cast<int>(m_sections.size()); }
  int Remaining() const { return m_remaining; }
  int VoiceTotal() const { return m_wait.VoiceTotal(); }
  int ChoiceTotal() const { return m_wait.ChoiceTotal(); }
  bool Waiting() const { return m_wait.Waiting(); }
  bool Started() const { return m_started; }
  bool PageCheckChooseSeen() const { return m_pageCheckChoose; }
  const CString& CurrentTaskId() const { return m_taskId; }
  SimSection* CurrentSection();
  ItemCtrlInfo CurrentStep();
  CMediaPlayer* Player() { return m_player.get(); }
  // The paper's entities the wrongbook keeps as no open mistake (empty until its answer came).
  const std::vector<CString>& WrongbookIds() const { return m_wrongbookIds; }

 protected:
  const char* LayoutFile() const override { return LayoutFileOf(m_version); }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  // The page: a load and a script (the embedded browser; tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  // The modal count-down dialog of a "wait" step.
  virtual void ShowCountDownDialog(int seconds);

  // The result side (examine_sim_results.cpp).
  // A scoring reply (WM_COPYDATA): 0 taken, -1 refused; a null record is no reply.
  virtual LRESULT OnCopyData(WPARAM, LPARAM lParam);
  // 1149: the page's choice answers (a text copy, freed here) to the choice scorer.
  virtual void OnGetChooseDetail(WPARAM wParam, LPARAM lParam);
  // 1172: one choice answer stored.
  virtual void OnUpdateChsTaskCount();
  // 1216: sends every unscored task again; 0, or -1 when a section or task record is missing.
  virtual int RetryFailedTasks();
  // 1217: frees the tasks and hands the results to the main window (1265).
  virtual void ShowResults();
  virtual void OnWaitCancel();

  void ConfirmExit(bool forced);
  void BuildItemList();
  void ShowUseTime(bool show);
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }
  bool IsPaperV2() const { return m_paperReader != nullptr; }

 private:
  friend class SimStepAccess;
  void InitControls();
  void OnMediaEnd();
  CString MediaPath(const ItemCtrlInfo& step);
  void PlayVideo(const ItemCtrlInfo& step, int attempt);
  void StartCountDown(const ItemCtrlInfo& step);
  void StartRecording(const ItemCtrlInfo& step);
  // Clears the paper's stored scores and pending recordings once (not when resumed).
  void ResetPractise(const char* logText = "reset score in practise");
  void EndOfTest();
  void OnResultWaitTimeout();
  void OnCountDownTick();
  CString WindowTitle() const;
  SendStepContext SendContext() const;
  // The record of each section (null where a section is missing), by position.
  std::vector<PracticeItemInfo*> SectionInfos();

  // Controls (null when the layout lacks them).
  DuiLib::CControlUI* m_cefContent = nullptr;
  DuiLib::CControlUI* m_videoPlayer = nullptr;
  DuiLib::CControlUI* m_statusTxt = nullptr;
  DuiLib::CControlUI* m_countDownTxt = nullptr;
  DuiLib::CControlUI* m_playingBtn = nullptr;
  DuiLib::CControlUI* m_recordingBtn = nullptr;
  DuiLib::CControlUI* m_volGreen = nullptr;
  DuiLib::CControlUI* m_progressLabel = nullptr;
  DuiLib::CControlUI* m_countDownDtl = nullptr;
  DuiLib::CControlUI* m_verCountLayout = nullptr;
  DuiLib::CControlUI* m_verWaveLayout = nullptr;
  DuiLib::CControlUI* m_ctrlCountDown = nullptr;
  DuiLib::CControlUI* m_ctrlWave = nullptr;
  DuiLib::CControlUI* m_playWave = nullptr;
  DuiLib::CControlUI* m_playIcon = nullptr;
  DuiLib::CControlUI* m_recordIcon = nullptr;
  DuiLib::CControlUI* m_recordIcon2 = nullptr;
  DuiLib::CControlUI* m_recordingText = nullptr;
  DuiLib::CControlUI* m_listenText = nullptr;
  DuiLib::CControlUI* m_titleLab = nullptr;
  DuiLib::CControlUI* m_nextOpr = nullptr;

  CString m_version;
  CString m_appDir;
  CString m_loadDir;
  CString m_userDataDir;
  CString m_paperRoot;
  CString m_defaultPage;
  CString m_requestText;
  CString m_setId;
  CString m_homeworkId;
  bool m_resume = false;
  CHomeworkTime& m_homeworkTime;
  // The run's shared flags (the refresh job sets the wrongbook's count in them).
  RunState& m_runState;

  const JobServices m_services;
  // The run's window openers, handed at construction.
  const WindowOpeners m_openers;
  CMicRecorder m_recorder;
  std::unique_ptr<CVolumeUtil> m_volume;
  std::unique_ptr<CMediaPlayer> m_player;
  std::shared_ptr<CPaperV2Reader> m_paperReader;
  std::vector<std::unique_ptr<SimSection>> m_sections;

  int m_section = 1;
  int m_remaining = 0;
  // Timer 1005 counts the current step down.
  bool m_counting = false;
  CString m_taskId;
  // The wait for the scores of the spoken and chosen answers handed in.
  ResultWait m_wait;
  bool m_started = false;
  bool m_ended = false;
  bool m_practiseResetDone = false;
  bool m_pageCheckChoose = false;
  bool m_levelTimerOn = false;
  CString m_lastSentPubId;
  CString m_lastSentSection;
  // Asked of the wrongbook when the window opens; handed on with the results.
  std::vector<CString> m_wrongbookIds;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
