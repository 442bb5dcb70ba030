#pragma once
// ItemWindowStrategy: what an item window adds to the frame it runs in (CCommonFrameWnd). The
// frame owns the layout, the items, the media and recorder, the waits and the bars, and routes
// every message, click and timer; where the windows differ it asks the strategy it was given
// (CCommonFrameWnd::UseStrategy): the window's start-up and item tree, what the selection and a
// result show, the notifications and replies it handles, the media the control windows drive,
// what the exit question holds and the rules of the frame's buttons. A window supplies one
// strategy (the item windows are their own) and the frame has no virtual of its own.
#include "client/exam/homework_bars.h"
#include "platform/dui/base.h"

class ItemWindowStrategy {
 public:
  virtual ~ItemWindowStrategy() = default;

  // Which window this is, for the rules that differ (the redo button).
  virtual ItemWindowKind Kind() const { return ItemWindowKind::Other; }

  // ---- start-up ----------------------------------------------------------------------------------
  // The window's start-up (the frame's InitWindow): the window binds its own controls and slots,
  // runs the frame's part (CCommonFrameWnd::FrameInit) and finishes its own.
  virtual void Init() = 0;
  // The items of the paper into the frame's list and the tree (from the frame's part of Init).
  virtual void BuildItemTree() = 0;
  // The tree node of the current item selected.
  virtual void SelectTreeItem() = 0;
  // The page area has loaded its first page (after the frame's part of Init).
  virtual void OnPageInitComplete() {}

  // ---- display -----------------------------------------------------------------------------------
  // The current item shown anew (the window's part around CCommonFrameWnd::FrameRefreshSelection).
  virtual void RefreshSelectionStatus() = 0;
  // The result view: mode 0 the stored result, 1 the scores just collected (the window's part
  // around CCommonFrameWnd::FrameShowResult).
  virtual void ShowResult(int mode) = 0;
  // The redo asked for on a result ("再练一次"): every item's result cleared.
  virtual void RestartPractice() {}
  // While the exit question is up the run stands still (on: held; off: it goes on where it stood).
  virtual void HoldRunForQuestion(bool) {}

  // The frame's buttons by the window's rule, read each time they are shown: the history buttons
  // (CheckHistoryScoreBtn and its description), the history score button, the return buttons,
  // and whether the next-item button stays enabled on the last item.
  struct ButtonRules {
    bool historyButtons = true;
    bool historyScore = true;
    bool returnButtons = true;
    bool nextOnLast = false;
    // The one-time guide to the 译 button: only windows that offer translations show it.
    bool translationGuide = true;
  };
  virtual ButtonRules Buttons() const { return {}; }

  // ---- notifications and messages ----------------------------------------------------------------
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

  // ---- the media control windows (action: 0 play, 1 pause, 2 stop) --------------------------------
  virtual void PlayMaterialAudio(int) {}
  virtual void PlayRecording(int) {}
};
