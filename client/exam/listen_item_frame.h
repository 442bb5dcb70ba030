#pragma once
// The listening item window: the student works through one listening paper item by item. The
// left tree lists the paper's sections with one node per item (state pictures for answer items,
// stars for spoken and read items); the page shows the item; the bottom panel holds the step
// controls, the status line, the listen and replay buttons and the item and question buttons.
// Each item plays as its scripted list of steps (pages, audio, video, waits, recordings,
// pauses, page scripts); a recording step starts the recorder and, with stream scoring on, the
// stream or cloud scoring; when it ends the recording goes to the scoring route; after the last
// step the window waits for the scores.
//
// Files: listen_item_frame.cpp (start-up, the step control state, clicks, messages, choice
// answers), listen_item_tree.cpp (the item list, its tasks and the tree; showing an item and its
// result view), listen_item_steps.cpp (the step player and its timers), listen_item_route.cpp
// (the end of a recording and the scoring route; stopping the step's media),
// listen_item_results.cpp (the scoring replies; the result view and the page's score scripts),
// listen_item_media.cpp (the material, the recordings, the page's record command, the answer
// sounds).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/core/program_config.h"
#include "client/exam/listen_item_strategy.h"
#include "client/exam/score_reply.h"
#include "client/exam/step_item_frame.h"
#include "client/ui/tree_navi_ui.h"

class FrameMakers;
class FrameArgs;
struct PaperItemRow;

class CListenItemFrameWnd : public CStepItemFrameWnd {
 public:
  static constexpr const char* kClassName = "NorvVekListen";
  static constexpr UINT_PTR kTimerNextItem = 1042;

  // The step control state: which of the thirteen bottom controls shows (kStepNone: none).
  enum StepControl {
    kPlay = 0, kStop, kComplete, kRecordStop, kScoreLoading, kRecordStopGif, kRePractice, kReplayMedia,
    kGoOnMedia, kPauseMedia, kStartRecord, kStartToPlay, kRePracticeForSR, kStepNone
  };

  // What the opener hands the window.
  struct OpenRequest {
    CString paperId;
    CString caption;
    CString homeworkId;
    CString mistakeId;
    bool sim = false;
    bool sim5 = false;
    int sectionType = 0;  // not 0: open at the first item of the section type
  };
  // The opener's arguments (paper id, homework id, caption, mistake id, mode 4 or 5, mode 5,
  // number, section type), in the order the window factory gives them.
  static OpenRequest RequestOf(const FrameArgs& args);

  // The run's job services and configuration (the spoken and detail category lists) and its
  // homework use-time keeper, which outlive the window.
  CListenItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  ~CListenItemFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // Registers the frame class "CListenItemFrameWnd".
  // The maker of the window; each window made gets a copy of the services (kept by reference:
  // the run's, which outlive the maker), the run's configuration and its homework use-time keeper.
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const ProgramConfigRecord& config,
                            CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers);
  // The product title followed by "-听说同步".
  static CString WindowTitle();
  void SetOpenRequest(const OpenRequest& request);

  // ---- the window (listen_item_frame.cpp) -------------------------------------------------------
  void Init() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // Shows control `index` of the step control state (13: none) and sets the status line.
  void ShowStepControls(int index);
  // "NextItemBtn" as told, "PrevItemBtn" hidden, both question buttons as told.
  void ShowNavButtons(bool showNextItem, bool showQuestionNav);
  int GetMediaMode() const { return m_mediaMode; }
  virtual void SetMediaMode(int mode) { m_mediaMode = mode; }
  // Message 1175: a choice page's answer was scored; right is null when none came.
  void OnChooseReturned(const bool* right);

  // ---- the item list and the tree (listen_item_tree.cpp) ----------------------------------------
  void BuildItemTree() override;
  void BuildItemList();
  void SelectTreeItem() override;
  void RefreshSelectionStatus() override;
  // mode 0 shows the result view as it stands, any other mode starts it afresh.
  void ShowResult(int mode) override;
  // A folder node for the row's section at the top level of the tree.
  NaviNode* AddSectionNode(const PaperItemRow& row);
  static TreeNaviNode MakeTreeNode(int nodeType);
  void SetTreeNodeState(const CString& nodeName, int state);
  void SetTreeNodeStars(const CString& nodeName, long long level);
  void SaveLastAccess();
  // Replaces the steps of item `number` by the read item's four (page, audio, pause for the
  // recording, recording of 5 s for "read_word", else 20 s).
  void MakeReadSteps(int number);
  static bool IsReadItem(const CString& category);
  // Stars of a score: score ÷ full × 10, whole stars (0 for a full mark of 0).
  static long long GetScoreLevel(double score, double fullScore);
  // The media of the current answer item's view step (m_stepMedia); false when it has none.
  bool GetStepMedia();

  // ---- the step player (listen_item_steps.cpp) --------------------------------------------------
  void PlayCurrentStep();
  void NextStep();
  void PrevQuestion();
  void PauseStep();
  void OnMediaEnded();
  void OperFlow() override { PlayCurrentStep(); }
  void NextOperFlow() override { NextStep(); }
  void StopCurrentStep() override { StopPlayback(); }
  // The recorder's data callback (its thread), bound to the window's score services: the block to
  // the running stream or cloud scoring, then the level posted as 1134 to the window that started
  // the recording.
  static void OnRecordData(const char* data, int byteCount, const JobServices::Scores& scores);
  // 1000 × the largest magnitude of the 16-bit samples ÷ 65535 (0 for none).
  static unsigned RecordLevel(const std::int16_t* samples, int count);

  // ---- the scoring route (listen_item_route.cpp) ------------------------------------------------
  // 1 when the recording went to a route (or the stream was told to stop), -1 without a task.
  int StopRecordAndScore(CString engineType, int itemId);
  void StopPlayback();

  // ---- results and their display (listen_item_results.cpp) -------------------------------------
  // Timer 1019 found the page loaded: the spoken item's score scripts or the answer marks.
  void OnPageLoaded();
  void ShowOralScores();
  void ShowChoiceMarks();
  void ShowSectionScore() override { OnPageLoaded(); }
  // The scoring reply of the listening window: the codes 28673, 28676 and 28678 count as a result
  // when "resultfs" reaches the threshold; any other code but 0 scores the task 0 (ResultStatus -5
  // for 28673, -1 for 28676, else -3); a success is adjusted for the item's category.
  // The total and the word scores go through the window's job services' scores.
  static ScoreVerdict JudgeListenReply(const ScoreReply& reply, double threshold, const CString& paperType,
                                       const CString& category, const JobServices::Scores& scores);
  // Whether the category occurs in the configuration's first category list (the spoken
  // categories: listen and replay).
  bool IsSpokenListCategory(const CString& category) const;
  // A pending homework upload is waited for this long.
  static constexpr int kUploadWaitPerRecordingMs = 10000;

  // ---- material, recordings and sounds (listen_item_media.cpp) ---------------------------------
  virtual void PlayMaterial(bool start);
  void PlayRecording(int start) override;
  virtual void PlayAnswerSound(bool right);
  // Message 1137: the page's PlayRecord (mode 1), PauseRecord (2) and StopRecord (3); the heap
  // list of texts (paper publish number, item publish id, file name) is freed here. 1.
  int OnRecordCommand(WPARAM wParam, LPARAM lParam);
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;

  // A choice item's answer from the page (WM_CHOICE_ANSWER), scored here.
  LRESULT OnGetChooseDetail(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // WM_COPYDATA: one "resultmark" (or "callback") reply; -1 when the text is not JSON (the tests
  // read the replies on their way in).
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // ---- state the tests read ---------------------------------------------------------------------
  int ResultCount() const { return m_resultCount; }
  bool ResultReady() const { return m_run.redoRequested; }
  bool Stepping() const { return m_stepping; }
  bool CountingDown() const { return m_countDown.counting; }
  bool WaitingResults() const { return m_wait.Waiting(); }
  bool RecordedInItem() const { return m_recordedInItem; }
  int TaskCount() const { return m_taskCount; }
  int StartItemKey() const { return m_startItemKey; }
  int StepKind() const { return m_stepMedia.kind; }
  const CString& OpenArg() const { return m_openArg; }
  const CString& MistakeId() const { return m_open.followUpId; }
  const CString& TaskPubId() const { return m_taskPubId; }
  const CString& CurrentTaskId() const { return m_taskId; }
  bool SimMode() const { return m_sim; }
  bool ReviewMode() const { return m_sim5; }
  // The view serial of item `number` (1-based), 0 outside the list.
  int ViewSerial(int number) const;

 protected:
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  int ListenSpeed() const override { return VoiceSpeed(); }

  // ---- results and their display (listen_item_results.cpp) -------------------------------------
  // The result view of a spoken item: the total of its tasks (reset) or its stored row, the answer
  // page, the page's scripts once it has loaded; false while one runs or once the window is gone.
  virtual bool ShowOralResult(bool reset);
  virtual void ShowChoiceResult(bool reset);
  // Waits for the homework's pending uploads behind the loading window; false (the item unscored,
  // the uploads marked missed, the item shown again) when they do not finish.
  virtual bool ShowScoreFailed(const CString& homeworkId);

  // The redo of the current item: refused for a scored item of an exam homework and for an
  // overtime-locked homework (warning shown, false), else the item starts over.
  bool Redo();
  // Whether the current item opens in its result view (scored in an exam homework, or locked).
  bool ItemLocked() const;
  // The delay between the video's tries, and after an open (tests shorten nothing: the manual
  // clock drives them).
  static constexpr DWORD kVideoRetryMs = 1000;
  static constexpr DWORD kVideoSettleMs = 500;
  static constexpr DWORD kReviewDelayMs = 300;
  static constexpr DWORD kChoiceMarksDelayMs = 500;

 private:
  const ProgramConfigRecord& m_config;
  struct ItemExtra {
    int viewSerial = 0;
    CString paperNumber;
    CString text;
  };
  void AddRowItems(NaviNode* sectionNode, const std::vector<PaperItemRow>& rows, int nodeKind,
                   TreeNaviNode& childNode);
  void AddSectionItem(NaviNode* sectionNode, const std::vector<PaperItemRow>& rows, int nodeKind,
                      TreeNaviNode& childNode);
  PracticeItemInfo* NewItem(const PaperItemRow& row);
  void ChooseStart(const PracticeItemInfo& item, bool unscored);
  void ShowItemPage();
  void StartItem();
  // The count-down part of a step (reached by pages with a time, videos, audio, waits and
  // recordings).
  void CountDown(const ItemCtrlInfo& step);
  void PlayVideo(const ItemCtrlInfo& step, int attempt) override;
  void AfterVideoOpened(const ItemCtrlInfo& step);
  void StartRecordStep(const ItemCtrlInfo& step);
  CString StepMediaFile(const ItemCtrlInfo& step);
  void OnCountDownTick() override;
  void OnResultWaitTimeout() override;
  // Ends the wait for scores without the result, as the time-out does once its warning is shown:
  // the stored scores kept, the item shown again given back for another try.
  void AbandonResultWait();
  // Every task answered and some the engine could not judge (their message already shown):
  // the wait ends at once (AbandonResultWait), not at the time-out.
  void EndWaitOfUnjudged(const PracticeItemInfo& item);
  void OnNextItemTimer();
  void PressIfShown(DuiLib::CControlUI* button);
  // Runs fn on the UI thread after delayMs while this window lives.
  void Later(DWORD delayMs, std::function<void()> fn);
  // The page's zoom setting.
  void ApplyPageZoom();
  // The material of the current item: read items by their own publish number, other items by
  // their section's; empty when there is none.
  CString OralMaterialPath();
  // The player stopped with what it played for the page put back, and listen or replay stopped.
  void StopForStart();

  DuiLib::CTreeNaviUI* m_treeNavi = nullptr;
  DuiLib::CControlUI* m_stepControls[13] = {};
  std::vector<ItemExtra> m_extras;

  bool m_recordedInItem = false;
  bool m_stepping = false;
  bool m_mediaFlagB = false;
  // The result view is being built (downloads of result files may run under it).
  bool m_scoreQueried = false;
  // Counts the selections (RefreshSelectionStatus): a review's result on its way (its delay, its
  // files' download) is dropped when the review turned into a correction or another item meanwhile.
  unsigned m_selectionSerial = 0;
  bool m_sim = false;
  bool m_sim5 = false;
  int m_sectionType = 0;
  int m_mediaMode = 0;
  int m_startItemKey = 0;
  int m_taskCount = 0;
  int m_resultCount = 0;
  CString m_openArg;
  CString m_taskPubId;
  CString m_taskItemType;
  CString m_taskId;
  struct StepMedia {
    int kind = 0;
    CString name;
    CString path;
  } m_stepMedia;

  // The window the recorder's level goes to, set when a recording starts (and this window's
  // handle then, for its destruction).
  static std::atomic<HWND> s_levelTarget;
  HWND m_levelHwnd = nullptr;

  // The rules of the listening window's kind, read from the selection.
  const ListenItemStrategy m_rules{m_sel};
};
