#pragma once
// The part of the item windows that play a paper's sections as scripted steps in a page (the exam
// item window and the special-training window): the step list of each section, the current
// step, the page (its load, its scripts and whether the load has ended), the status line, the
// material paths of a step and of a section, and the media player's speed and stop; the controls
// both bind, the bottom panel, the count-down, pause and resume, the step buttons' delay, the
// timers, listening to the material and replaying the recording, the recordings the page asks to
// play and the section's scores in the page. Each window keeps its own walk through the steps
// (OperFlow, NextOperFlow, stepping back, StopCurrentStep) and its own scoring, and gives the frame
// the rules of its kind (ItemWindowStrategy; ListenItemStrategy, SymbolItemStrategy); the frame's
// hooks the step windows share are here (SelectTreeItem, OnSetFocus, HoldRunForQuestion).
#include <functional>
#include <optional>
#include <vector>

#include "client/exam/common_frame_wnd.h"
#include "client/exam/step_count_down.h"
#include "client/exam/step_player.h"
#include "client/ui/item_cursor.h"

class FrameArgs;
struct PaperItemRow;
struct SendStepContext;

class CStepItemFrameWnd : public CCommonFrameWnd {
 public:
  static constexpr UINT_PTR kTimerCountDown = 1005;
  static constexpr UINT_PTR kTimerPageReady = 1019;
  static constexpr UINT_PTR kTimerStepButtons = 1027;

  // The bottom panel's states: which of PlayBtn, StopBtn, CompleteLbl, RecordStopBtn,
  // ScoreLoadingGif and RecordStopGif shows, and the status line's text.
  enum class Bottom { Play, Stop, Complete, RecordStop, Scoring, RecordStopGif };

  // The section of the number (1-based), null outside the list.
  PracticeItemInfo* Section(int number) const;
  // The step list of the section of the number (1-based), null outside the list.
  ItemCursor* Steps(int number);
  // The current step of the current section (an empty step when there is none).
  ItemCtrlInfo CurrentStep() const;
  // The current step's index in the current section, -1 when there is no current section.
  int StepIndex() const;
  CString StatusText();

  // ---- the step player ------------------------------------------------------------------------
  // The current step played; the next one (or the end of the run); the current one stopped.
  virtual void OperFlow() = 0;
  virtual void NextOperFlow() = 0;
  virtual void StopCurrentStep() = 0;
  // The current section's scores in the page once it has loaded (timer 1019).
  virtual void ShowSectionScore() = 0;
  void PausePlay();
  void ResumePlay();
  // The exit question holds the run: a playing media paused, the count-down and the recording's
  // blink stopped (the recording stays open, its time not running); released, what was held
  // goes on and the status line shows the step again. A run the student had paused stays paused.
  void HoldRunForQuestion(bool on) override;
  // The bottom panel in the state; while a run is on and its current step is not the last, the
  // status line shows the step's hint instead. Complete shows the section buttons and enables
  // the volume and step buttons, Scoring disables them.
  void SetBottomState(Bottom state);
  // The section buttons (NextItemBtn, PrevItemBtn) and the step buttons (Next/PrevQuestionItemBtn).
  void ShowNavButtons(bool sections, bool steps);
  // Listening to the current section's material and replaying its recording (on: start, a
  // warning when there is no material; off: stop while the description button shows).
  void ListenMaterial(bool on);
  void ReplayRecording(bool on);
  void SelectTreeItem() override;
  // The focus of ListenGif or ReplayGif stops listening or replaying; RecordStopGif ends the
  // recording early.
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;

 protected:
  // A step window over the run's job services, homework use-time keeper (which outlive it) and
  // window openers.
  CStepItemFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run, const WindowOpeners& openers)
      : CCommonFrameWnd(services, homeworkTime, run, openers) {}
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Timer 1005: one second of the count-down (TickCountDown and what follows the end); by
  // default at its end the recording's stop button and picture hide and the next step follows.
  virtual void OnCountDownTick();
  // Timer 1032: the scores did not all come.
  virtual void OnResultWaitTimeout() = 0;
  // Plays a video step (attempt 1..3, see OpenVideo).
  virtual void PlayVideo(const ItemCtrlInfo& step, int attempt) = 0;
  // The speed the material and the recording play at (the player's 2 unless a window says).
  virtual int ListenSpeed() const { return 2; }

  // The page: a load, a script (an empty one is not run) and whether the last load has ended
  // (tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  virtual bool IsPageReady() const { return m_pageReady; }

  void SetStatus(const CString& text);
  // A step's media file: an audio or video step of a version-2 paper plays the file the step names
  // (the paper reader's step file); otherwise the reader's materials, or the file in the paper's
  // material folder.
  CString MediaPathOf(const ItemCtrlInfo& step);
  // A section's material audio, empty when it has none.
  CString SectionMaterial(const PracticeItemInfo& section);
  // The media of the publish number: the version-2 reader's media file, else the first of its
  // ".mp3", ".mpg" and ".mp4" in the paper's material folder; empty when there is none.
  CString MaterialOfPubNo(const CString& pubNo);
  // What the listen button plays (the current section's material) and the name of the recording
  // the replay button plays (the current section's); a window whose items carry their own
  // material and recordings names those.
  virtual CString ListenMaterialPath();
  virtual CString ReplayRecordingFile();
  // Fetches the result or recording files the service holds and this machine lacks (the list of
  // entries) with a loading job under the loading window, when results live on the service and
  // the network is up. False when the window went away meanwhile: nothing of it may be touched.
  bool FetchServerFiles(const std::vector<CString>& entries);
  // Stops and releases the media player when it plays or is paused.
  void StopPlayer();
  // The speed chosen in the volume window (2 without one).
  int VoiceSpeed() const;
  // After a word's audio played from the page: the page's word image back (changeImgsrc of the
  // player's media path).
  void RestoreWordAudioImage();
  // A control of the name inside the subtree of root (root itself included), or null.
  static DuiLib::CControlUI* FindIn(DuiLib::CControlUI* root, const char* name);
  // "%.2lf" of the value plus 0.00001 without trailing zeros.
  static CString ScoreText(double value);
  // What a step window's opener hands first: the paper's name (0), its publish number (1) and the
  // homework (2; "0" for an empty one).
  static ItemWindowOpening OpeningOf(const FrameArgs& args);
  // A new section of the tree for the paper's row that begins it, of the kind: the next number, its
  // tree node and answer page, its names, ids and full score from the row, the paper's set and
  // the window's homework. Its scores are the caller's.
  PracticeItemInfo* NewSection(const PaperItemRow& row, const char* kind) const;

  // Replaces the children of the placeholder by the layout of the name; the new control or null.
  static DuiLib::CControlUI* FillPlaceholder(DuiLib::CControlUI* placeholder, const char* layout);
  // The controls both windows bind by name before the base Init, and the media control windows'
  // anchors (ListenBtn, ReplayBtn).
  void BindStepControls();
  // The start-up both windows share before the base Init: the bottom panel and the box under the
  // page filled from the skin folder's layouts ("<skin>\\<skin>BottomControlPanel",
  // "<skin>\\<skin>UnderBrowserLayout"), the left banner's navigation moved into the tree's
  // container with its tab `naviTab` selected, the step controls bound and the video surface
  // sharing the panel with the page.
  void InitStepLayout(const char* skin, int naviTab);
  // For a window whose page and video share the panel (the box under the page, "UnderBrowserLayout",
  // holds only the video surface): the box shows only with the video, which then has the panel
  // with the page area hidden; otherwise the page has the whole panel (the box, which stretches,
  // took half of it: an empty box under the page, framed in the score's colour on a result).
  void UseVideoSurface();
  // Shows or hides the video surface (and with UseVideoSurface its box, the page area the other way).
  void ShowVideoSurface(bool on);
  // After the video surface was shown or hidden.
  virtual void VideoSurfaceShown() {}
  // The media player draws into the video control's host window and decodes a video's pictures into
  // the control's frame, which repaints with each.
  void BindVideoHost();
  // The section number of a clicked tree node ("TreeChild_<n>" within the list), 0 for anything else.
  int SectionNodeNumber(const DuiLib::TNotifyUI& msg) const;
  // The page of a "view.html" step: the reader's item view with its setData call (the stored
  // fill-in answers put in with fillAnswers), or the step's view page in the paper's folder
  // (an empty address when a name of the step is not plain).
  void ShowStepView(const ItemCtrlInfo& step, bool fillAnswers);
  // The page a section opens on: a "view.html" step's view (ShowStepView), else the paper's
  // default page.
  void ShowStepPage(const ItemCtrlInfo& step);
  // A "view.html" step: the page in front with the step's view (ShowStepView), the video surface
  // hidden; a step of no play time ends at once (EndOfStep, then the next step): true then.
  bool RunViewStep(const ItemCtrlInfo& step, bool fillAnswers);
  // A "script" or "changetext" step: the page runs the step's call, when the step makes one
  // (StepScripts::ScriptStepCall with the page's check-choose flag).
  void RunScriptStep(const ItemCtrlInfo& step);
  // The end of an item's steps: the next, previous and volume buttons off, the return buttons
  // hidden, the wait for its scores begun and no redo asked.
  void BeginItemScoreWait();
  // The buttons of a recording step's window: "RecordStopBtn" ends the recording early,
  // "ListenBtn"/"ReplayBtn" (and their description buttons while the button shows) play the
  // material or the recording, a description button while its animation shows stops it. False
  // for another name.
  bool ClickRecordingButton(const CString& name);
  // The start of the current step: the step buttons' timer stopped, word audio and material
  // over, the run on, the step buttons enabled by the step's place, its hint on the status line,
  // the bottom panel playing. No value when the current section has no steps.
  std::optional<ItemCtrlInfo> BeginStep();
  // The count-down of the step when counted (the caller's rule on its play time): "录音中" for
  // a recording a synchronised video carries, else the play time on the status line and timer
  // 1005. Then EndOfStep.
  void StartCountDown(const ItemCtrlInfo& step, bool counted);
  // The step buttons wait a second (timer 1027) unless fast action is allowed.
  void EndOfStep();
  // A video step of the windows that step on at once after a synchronised video (attempt 1..3):
  // a failed open starts the item again, a synchronised one plays muted and the next step
  // follows, "1" in the file parameters keeps the page in front, then the count-down.
  void PlayStepVideo(const ItemCtrlInfo& step, int attempt);
  // One step back: past a page to the previous page or unsynchronised video, past a
  // synchronised video to the step before it; then the step plays (the first step again).
  void StepBack();
  // The media player's end (1125): the page's word image back, the listen or replay buttons,
  // or the step's own media ended and the next step follows.
  void OnStepMediaEnd();
  // One second of the count-down on the status line; true when it has run out (timers 1005 and
  // the record blink stopped).
  bool TickCountDown();
  // Stopping an unsynchronised video step: the page back in front on a blank page, the video
  // surface hidden. Nothing for another step.
  void LeaveStepVideo(const ItemCtrlInfo& step);
  // Timer 1027: the step buttons back, unless a homework exam, a recording or the scoring wait.
  void OnStepButtonsTimer();
  // Opens the step's video (OpenStepVideo); a retry plays it again, VideoRetryDelayMs later, while
  // the window lives.
  VideoOpen OpenVideo(const ItemCtrlInfo& step, int attempt);
  // The wait between two attempts to open a step's video.
  virtual unsigned VideoRetryDelayMs() const { return 100; }
  // RecordStopBtn and RecordStopGif: the recording ends now and the run goes on.
  void EndRecordingEarly();
  // The material or the recording played to its end: the buttons of what was playing come back.
  void EndOfMaterialPlayback();
  // The page's request to play an item's recording (1137): the heap list of texts (set id,
  // publish id, media name) is freed here on every path; 2 and 3 stop the player; 1 with a
  // playable name gives the request (a refused one is logged as "<what> refused").
  struct PageAudio {
    CString setId;
    CString publishId;
    CString media;
  };
  std::optional<PageAudio> TakePageAudio(WPARAM wParam, LPARAM lParam, const char* what);
  // Plays what the page asked for: the item's recordings fetched first when the service holds
  // them; the stored recording of the item in the set, else the paper's material named by the
  // publish id ("-" read as "."). A stored recording whose name is not plain plays the material
  // instead with materialForUnsafeName, else nothing. A window's own material of the request
  // (firstMaterial, when it answers a path) comes before the paper's. The player keeps the media
  // name for the page's word image.
  void PlayPageAudio(const CString& setId, const PageAudio& request, bool materialForUnsafeName,
                     const std::function<CString(const PageAudio&)>& firstMaterial = nullptr);
  // 1137 of the windows that play what the page asks for as it asks: TakePageAudio, then a
  // playing media stopped (listening and replaying too) and PlayPageAudio of the request's set.
  void PlayPageRequest(WPARAM wParam, LPARAM lParam, const char* what);
  // The send step's context of this window's paper with the sender's title.
  SendStepContext SendContextAs(const CString& senderTitle) const;
  // The section's item scores in the page by its category ("read_word" among the ones of
  // set3q5aScore with readWordScores).
  void ShowCategoryScores(const PracticeItemInfo& section, bool readWordScores);
  // The essay view of the current section's word list merged with its text ("<br><tab>" taken
  // out of the text first when asked), run as the function named; false when empty. The text is
  // the current section's unless one is given.
  bool ShowEssay(const CString& wordList, const char* function = "showEssay_2", bool dropBreakTabs = false,
                 const CString* ofText = nullptr);

  DuiLib::CControlUI* m_statusTxt = nullptr;
  DuiLib::CControlUI* m_nextQuestionBtn = nullptr;
  DuiLib::CControlUI* m_prevQuestionBtn = nullptr;
  DuiLib::CControlUI* m_treeList = nullptr;
  DuiLib::CControlUI* m_playBtn = nullptr;
  DuiLib::CControlUI* m_stopBtn = nullptr;
  DuiLib::CControlUI* m_completeLbl = nullptr;
  DuiLib::CControlUI* m_listenGif = nullptr;
  DuiLib::CControlUI* m_replayGif = nullptr;
  DuiLib::CControlUI* m_videoPlayer = nullptr;
  // With UseVideoSurface: the box under the page that holds the video surface, and the page area.
  DuiLib::CControlUI* m_videoSurface = nullptr;
  DuiLib::CControlUI* m_pageArea = nullptr;
  // The step list of each section, by section number - 1.
  std::vector<ItemCursor> m_steps;
  // The word content of each section (the essay view's text), by section number - 1.
  std::vector<CString> m_sectionTexts;
  bool m_pageReady = false;
  // The count-down of the current step (timer 1005).
  StepCountDown m_countDown;
  // What the exit question holds: the media it paused, the count-down and the recording's blink
  // it stopped, and the status line it covered.
  struct Held {
    bool active = false;
    bool player = false;
    bool countDown = false;
    bool recordBlink = false;
    CString status;
  } m_held;
  // The step buttons come back at once ("allow_fast_action" of the exam item window).
  bool m_fastAction = false;
  // Whether the listen or the replay button started what plays.
  bool m_listening = false;
  bool m_replaying = false;
  // The item of the last task sent to the engine host and its section's category (the exam item
  // window) or name (the special training).
  CString m_paperItemId;
  CString m_paperItemType;
};
