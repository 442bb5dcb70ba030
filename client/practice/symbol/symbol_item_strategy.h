#pragma once
// SymbolItemStrategy: what the frame asks of the phonetic-symbol item window (CSymbolItemFrameWnd):
// its start-up, its tree and selection (its tree has no node to select), a result shown, the exit
// question's hold of the step run, the focus, the scoring replies and its button rules. It is not
// the window: it holds the window it was made for and hands each of the frame's questions to the
// window's member of the same name.
#include "client/exam/item_window_strategy.h"

class CSymbolItemFrameWnd;

class SymbolItemStrategy final : public ItemWindowStrategy {
 public:
  explicit SymbolItemStrategy(CSymbolItemFrameWnd& window) : m_window(window) {}

  void Init() override;
  void BuildItemTree() override;
  // Its tree has no node to select.
  void SelectTreeItem() override {}
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void HoldRunForQuestion(bool on) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The history and return buttons stay hidden in a homework exam and the history score button
  // always; the next-item button stays enabled on the last item; its bar has no 译 button.
  ButtonRules Buttons() const override;

 private:
  CSymbolItemFrameWnd& m_window;
};
