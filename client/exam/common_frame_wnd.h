#pragma once
// CCommonFrameWnd: the base of every item window (exam, practice, special training, listening,
// phonetic symbols). It owns the layout "Layout\CommonFrame\CommonItem.xml" (title bar,
// collapsible item tree, page area, bottom panel), the routing of messages, notifications, clicks
// and timers, the paths of a paper and the way back to the page that opened the window. Its data
// is held by named parts: the items and the one that shows (ItemSelection, item_selection.h), the
// recording and playback state (ItemMedia, item_media.h: the media player, the recorder, the
// recording's blink), the wait for the scores (ResultWait, result_wait.h) and how they show
// (ItemScoreView, item_score_view.h), where the run stands (ItemRunState, item_run_state.h), the
// opening parameters (ItemWindowOpening, item_window_opening.h), the pop-up windows (the media
// control windows and the volume window, ControlWindows, control_windows.h), the wrong-answer
// book's bars and entry (WrongbookBars, wrongbook_bars.h), the homework's bars (HomeworkBars,
// homework_bars.h) and the wait for uploads before a redo (UploadWait, upload_wait.h); its timers
// are named in item_timers.h. Where the windows differ by the rules of their kind (which kind the
// window is, the rules of the frame's buttons) the frame asks the strategy it was given
// (ItemWindowStrategy, item_window_strategy.h, set with UseStrategy), an object each window owns
// that holds no window; where a window does its own work (its start-up around the frame's part
// FrameInit, its tree, what the selection and a result show around the frame's parts
// FrameRefreshSelection and FrameShowResult, the replies, notifications and media it handles) the
// frame calls the window's hooks, its virtual members below.
//
// Files: common_frame_wnd.cpp (creation, Init, routing, messages, timers, clicks),
// common_frame_display.cpp (the item display and result collection), common_frame_tree.cpp (the
// tree nodes), common_frame_exit.cpp (leaving, the homework's sequence id, points and result).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/run_state.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/db/homework_list.h"
#include "client/db/practice_item_info.h"
#include "client/db/resource_rows.h"
#include "client/exam/control_windows.h"
#include "client/exam/homework_bars.h"
#include "client/exam/item_media.h"
#include "client/exam/item_run_state.h"
#include "client/exam/item_score_view.h"
#include "client/exam/item_selection.h"
#include "client/exam/item_timers.h"
#include "client/exam/item_window_opening.h"
#include "client/exam/item_window_strategy.h"
#include "client/exam/result_wait.h"
#include "client/exam/wrongbook_bars.h"
#include "platform/mfc/cstring.h"

class CHomeworkTime;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CMediaPlayer;
class CPaperV2Reader;
class CVolumeCtrlWnd;
class CAudioControlWnd;

class CCommonFrameWnd : public FrameSkeleton {
 public:
  // Which item window this is, for the rules that differ (the redo button).
  using WindowKind = ItemWindowKind;

  ~CCommonFrameWnd() override;
  CCommonFrameWnd(const CCommonFrameWnd&) = delete;
  CCommonFrameWnd& operator=(const CCommonFrameWnd&) = delete;

  // ---- CWindowWnd side, in slot order ------------------------------------------------------------
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekCommonWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // The section buttons enabled by the current index (the next one on the last item too when the
  // strategy's rule says).
  void UpdatePrevNextButtons();
  // The history buttons and the history score button by the strategy's rules; nothing unless
  // all three exist.
  void ShowHistoryScoreButtons(bool visible);
  // The return buttons by the strategy's rule (SetReturnButtons: as asked); nothing unless both
  // exist.
  void ShowReturnButtons(bool visible);
  void SetReturnButtons(bool visible);
  // The frame's part of the start-up (the window's Init calls it): the paper's reader, the
  // homework, the controls, the paths, the media player, the tree (BuildItemTree), the volume
  // window, the first selection, the paper's name and the control windows.
  void FrameInit();
  // The frame's part of showing the current item: the translation switch, the rank button, an
  // open recording stopped, the bars and buttons, the tree node selected (SelectTreeItem).
  void FrameRefreshSelection();
  // The frame's part of the result view (mode 1: the scores just collected).
  void FrameShowResult(int mode);
  bool HasPaperReader() const { return m_paperReader != nullptr; }
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI&) override {}
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  void OnKillFocus(DuiLib::TNotifyUI& msg);
  LRESULT OnMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Posts the playing position to the visible control window (material first); 0 when none is
  // visible.
  int PostMediaProgress(std::int64_t position, std::int64_t length);

  // ---- INotifyUI side --------------------------------------------------------------------------
  void Notify(DuiLib::TNotifyUI& msg) override;

  // ---- opening parameters (the window factory sets them before creating the window) ------------
  void SetOpening(const ItemWindowOpening& open) { m_open = open; }
  const ItemWindowOpening& Opening() const { return m_open; }
  void SetRedo(bool v) { m_run.redo = v; }

  // ---- paths (each a new text; no file is touched) ---------------------------------------------
  CString GetViewPath(const CString& subFolder, const CString& fileName) const;
  CString GetMaterialPath(const CString& fileName) const;
  CString GetRecordPath(const CString& fileName) const;
  static CString MakeRecordFileName(const CString& name);
  CString GetAnswerPagePath(int number) const;
  CString FindMaterialMedia(const CString& pubNo, const CString& name) const;

  // ---- accessors of the derived windows --------------------------------------------------------
  bool IsWrongbookDetail() const { return m_open.wrongbookDetail; }
  bool IsWrongbookMode() const { return m_open.wrongbookMode; }
  bool IsColumn103Homework() const { return m_homework.FirstColumnID == "103"; }
  bool IsWordAudioPlaying() const { return m_media.wordAudioPlaying; }
  void SetSeqId(const CString& v) { m_seqId = v; }
  const CString& SeqId() const { return m_seqId; }
  bool HasHomework() const { return m_open.HasHomework(); }
  bool CanShowAnswer() const;
  int CurrentIndex() const { return m_sel.index; }
  int ItemCount() const { return m_sel.count; }
  PracticeItemInfo* CurrentItem() const { return m_sel.current; }
  CVolumeCtrlWnd* VolumeWindow() const { return m_popups.Volume(); }
  CAudioControlWnd* MaterialControl() const { return m_popups.Material(); }
  CAudioControlWnd* RecordingControl() const { return m_popups.Recording(); }
  CMediaPlayer* MediaPlayer() const { return m_media.player.get(); }
  const CString& PaperRoot() const { return m_paths.paperRoot; }

  void ShowListenButtons(bool visible);
  void ShowReplayButtons(bool visible);
  void ShowSelectIndex(bool visible);

  // ---- display, tree and results (common_frame_display.cpp, common_frame_tree.cpp) --------------
  // The score text: "%.2lf" of the score (display mode empty) or "%.0lf" of the percentage, with
  // trailing zeros removed; empty when the score is not present (not above -0.00001).
  static CString FormatScoreText(const PracticeItemInfo& item, double fullScore);
  CString GetScoreBorderColor(double fullScore, double score) const;
  static int ParseNodeIndex(const CString& nodeName, int kind);
  bool LoadTreeTemplate(tinyxml2::XMLDocument& doc) const;
  // The parent node appended to "Window"/"TreeView"; null when the template lacks them.
  tinyxml2::XMLElement* AddTreeParentNode(tinyxml2::XMLDocument& doc, const CString& sectionName, int sectionIndex,
                                          bool visible);
  // A child node inside the last parent added; stores the score label's name in the item.
  tinyxml2::XMLElement* AddTreeChildNode(tinyxml2::XMLDocument& doc, PracticeItemInfo& item);
  void AfterSelectionRefresh();
  LRESULT OnUpdateChsTaskCount(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // The base part of timer 1032 (the derived handlers stop the timer).
  void OnResultTimeout();
  // The background task of the time-out that resets the engine host (SetEngineReset replaces it).
  void StartEngineReset();
  // The recorder's level (derived windows call it for the recorder's level message).
  LRESULT OnRecordLevel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  // ---- the window's own work, which the frame reaches (each window overrides what it does) -------
  // The window's start-up (InitWindow): the window binds its own controls and slots, runs the
  // frame's part (FrameInit) and finishes its own.
  virtual void Init() = 0;
  // The items of the paper into the frame's list and the tree (from FrameInit).
  virtual void BuildItemTree() = 0;
  // The tree node of the current item selected (from FrameRefreshSelection); a window whose tree
  // has no node to select does nothing.
  virtual void SelectTreeItem() {}
  // The page area has loaded its first page (after FrameInit).
  virtual void OnPageInitComplete() {}
  // The current item shown anew (the window's part around FrameRefreshSelection).
  virtual void RefreshSelectionStatus() = 0;
  // The result view: mode 0 the stored result, 1 the scores just collected (the window's part
  // around FrameShowResult).
  virtual void ShowResult(int mode) = 0;
  // The redo asked for on a result ("再练一次"): every item's result cleared.
  virtual void RestartPractice() {}
  // While the exit question is up the run stands still (on: held; off: it goes on where it stood).
  virtual void HoldRunForQuestion(bool) {}
  virtual void OnItemClick(DuiLib::TNotifyUI&) {}
  virtual void OnSetFocus(DuiLib::TNotifyUI&) {}
  // A reply to the window (WM_COPYDATA): none handled, 0.
  virtual LRESULT OnCopyData(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = TRUE;
    return 0;
  }
  // A choice item's answer from the page (WM_CHOICE_ANSWER): a window that scores it itself sets
  // bHandled; left unhandled, the frame hands the answer to the choice scoring.
  virtual LRESULT OnGetChooseDetail(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
  }
  // The media control windows' play and pause (action: 0 play, 1 pause).
  virtual void PlayMaterialAudio(int) {}
  virtual void PlayRecording(int) {}

  // ---- exit and bars (common_frame_exit.cpp) ---------------------------------------------------
  void ExitItemWindow(bool fromMessage);
  void InitSeqId();
  void UpdateHomeworkPoints();
  int ShowMultiPractiseTips();
  void UpdateRedoButton();
  void FinishHomeworkResult();
  // 1220 to this window once the homework's recordings are uploaded (UploadWait).
  void RedoAfterUpload();

 protected:
  // The run's job services (the context's), which the frame's jobs and helpers are handed, its
  // homework use-time keeper and its shared flags (which outlive the window) and the window openers it opens its
  // notices, questions and pages through.
  CCommonFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run, const WindowOpeners& openers);
  // The run's homework use-time keeper.
  CHomeworkTime& HomeworkTime() const { return m_homeworkTime; }
  // The rules of the window's kind (an object of its own that the item window owns, never the
  // window); set before the window is created, it outlives the frame's use of it.
  void UseStrategy(const ItemWindowStrategy& strategy) { m_strategy = &strategy; }
  // What StartEngineReset runs instead of posting the reset job.
  void SetEngineReset(std::function<void()> reset) { m_engineReset = std::move(reset); }

  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override { Init(); }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // Helpers.
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }
  void ShowWarningText(const std::string& text, int ms);
  // A media control window over its anchor (ControlWindows::PlaceControl).
  void PlaceControlWindow(CAudioControlWnd* window, DuiLib::CControlUI* anchor) {
    ControlWindows::PlaceControl(m_hWnd, window, anchor);
  }
  void OnControlWindowEvent(CAudioControlWnd* window, int event, float* ratio);

 private:
  const char* LayoutFile() const override { return "Layout\\CommonFrame\\CommonItem.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  // The steps of Init: the frame's controls found by name, the paths, the media player (its
  // callbacks only post), the paper's name or a symbol paper's icon and the page area's thin
  // scroll bar.
  void FindFrameControls();
  void BuildPaths();
  void CreateMediaPlayer();
  void ShowPaperName();
  void StyleMainScrollBar();
  LRESULT OnWordAudio(WPARAM wParam, LPARAM lParam);
  LRESULT OnAnswerVideo(WPARAM wParam);
  // A choice item's answer to the choice scoring, unless the window scores it (OnGetChooseDetail).
  LRESULT OnChoiceAnswer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  bool IsSpecialResultPaper() const;
  void PostReturnRequest();

  // The homework the window was opened for (HomeworkList), its sequence id and whether its parent
  // is in column "112"; the tree banner's width before it folded.
  tag_HomeworkItem m_homework;
  CString m_seqId;
  bool m_parentColumn112 = false;
  int m_bannerWidth = 0;
  const ItemWindowStrategy* m_strategy = nullptr;
  std::function<void()> m_engineReset;

 protected:
  // Controls found by Init (a missing one stays null).
  struct FrameControls {
    DuiLib::CControlUI* maxBtn = nullptr;
    DuiLib::CControlUI* restoreBtn = nullptr;
    DuiLib::CControlUI* bannerCollapseBtn = nullptr;
    DuiLib::CControlUI* bannerExpandBtn = nullptr;
    DuiLib::CControlUI* leftBanner = nullptr;
    DuiLib::CControlUI* mainContent = nullptr;
    DuiLib::CControlUI* volumeBtn = nullptr;
    DuiLib::CControlUI* cefContent = nullptr;
    DuiLib::CControlUI* checkHistoryBtn = nullptr;
    DuiLib::CControlUI* checkHistoryDescBtn = nullptr;
    DuiLib::CControlUI* historyScoreBtn = nullptr;
    DuiLib::CControlUI* selectIdxTxt = nullptr;
    DuiLib::CControlUI* returnBtn = nullptr;
    DuiLib::CControlUI* returnDescBtn = nullptr;
    DuiLib::CControlUI* itemName = nullptr;
    DuiLib::CControlUI* unitName = nullptr;
    DuiLib::CControlUI* recordStopBtn = nullptr;
    DuiLib::CControlUI* recordStopGif = nullptr;
    DuiLib::CControlUI* multiPractiseTips = nullptr;
  };
  FrameControls m_controls;
  // Slots the derived windows fill before the base Init: the section buttons, the scoring
  // animation, the media control windows' anchors and the listen and replay buttons.
  struct StepSlots {
    DuiLib::CControlUI* nextBtn = nullptr;
    DuiLib::CControlUI* prevBtn = nullptr;
    DuiLib::CControlUI* scoreLoadingGif = nullptr;
    DuiLib::CControlUI* materialAnchor = nullptr;
    DuiLib::CControlUI* recordAnchor = nullptr;
    DuiLib::CControlUI* listenBtn = nullptr;
    DuiLib::CControlUI* listenDescBtn = nullptr;
    DuiLib::CControlUI* replayBtn = nullptr;
    DuiLib::CControlUI* replayDescBtn = nullptr;
  };
  StepSlots m_slots;

  // The items and the one that shows (the item tree and selection).
  ItemSelection m_sel;

  // Opening parameters (SetOpening).
  ItemWindowOpening m_open;

  // The run's job services, handed at construction.
  const JobServices m_services;
  // The run's window openers, handed at construction.
  const WindowOpeners m_openers;

  // Paths built by Init.
  struct FramePaths {
    CString appDir;
    CString loadDir;
    CString userDataDir;
    CString paperRoot;
    CString defaultPage;
    CString loadingPage;
  };
  FramePaths m_paths;

  // The recording and playback state; the pop-up windows, destroyed with this window.
  ItemMedia m_media;
  ControlWindows m_popups{[this](CAudioControlWnd* window, int event, float* ratio) {
    OnControlWindowEvent(window, event, ratio);
  }};

  // The wait for the scores of the spoken and chosen answers handed in, and how scores show.
  ResultWait m_wait;
  ItemScoreView m_scores;

  // Where the run stands for leaving and doing it again.
  ItemRunState m_run;

  std::shared_ptr<CPaperV2Reader> m_paperReader;
  CHomeworkTime& m_homeworkTime;
  // The run's shared flags (the refresh job sets the wrongbook's count in them; the homework review
  // flag the windows and their bars read).
  RunState& m_runState;
  // The wrong-answer book's bars and entry; the homework's bottom panel, redo, rank and use time.
  WrongbookBars m_wrongbook{*this, m_open, m_homework, m_openers, ResourceRows::Of(m_services), m_services.tables,
                            m_runState.homeworkReview};
  HomeworkBars m_bars{*this, m_open, m_homeworkTime, m_services.requests.homeworkPractice, m_runState.homeworkReview};

  // Tells tasks on other threads and the UI task window that this object is gone.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
