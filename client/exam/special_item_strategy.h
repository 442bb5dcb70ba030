#pragma once
// SpecialItemStrategy: what the frame asks of the special-training window (CSpecialItemFrameWnd):
// its start-up, its tree and selection, a result shown, the exit question's hold of the step run,
// the clicks and focus and the scoring replies. It is not the window: it holds the window it was
// made for and hands each of the frame's questions to the window's member of the same name.
#include "client/exam/item_window_strategy.h"

class CSpecialItemFrameWnd;

class SpecialItemStrategy final : public ItemWindowStrategy {
 public:
  explicit SpecialItemStrategy(CSpecialItemFrameWnd& window) : m_window(window) {}

  void Init() override;
  void BuildItemTree() override;
  void SelectTreeItem() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void HoldRunForQuestion(bool on) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  CSpecialItemFrameWnd& m_window;
};
