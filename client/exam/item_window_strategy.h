#pragma once
// ItemWindowStrategy: the rules of an item window's kind that the frame (CCommonFrameWnd) reads
// where the kinds differ: which kind the window is (the redo button, the homework's result) and the
// rules of the frame's buttons. It holds no window: a kind whose rules depend on what the window
// shows is made with the frame's parts it reads (the listening window's ListenItemStrategy reads
// the selection, ItemSelection), and answers with no window at all. The kinds whose rules are the
// defaults (the exam, practice and special-training windows) use this class with their kind. The
// window's own work the frame reaches (its start-up, tree, display, replies, clicks and media) is
// the frame's virtual hooks, which each window overrides.
#include "client/exam/homework_bars.h"

class ItemWindowStrategy {
 public:
  explicit ItemWindowStrategy(ItemWindowKind kind = ItemWindowKind::Other) : m_kind(kind) {}
  virtual ~ItemWindowStrategy() = default;

  // Which window this is, for the rules that differ (the redo button).
  ItemWindowKind Kind() const { return m_kind; }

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

 private:
  ItemWindowKind m_kind;
};
