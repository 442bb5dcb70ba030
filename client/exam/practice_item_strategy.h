#pragma once
// PracticeItemStrategy: what the frame asks of the practice item window (CPracticeItemFrameWnd):
// its start-up and tree, the current item and a result shown, the redo that clears every item's
// result, the clicks and focus of its bottom panel, the scoring replies and the material and
// recording the control windows play. It is not the window: it holds the window it was made for and
// hands each of the frame's questions to the window's member of the same name.
#include "client/exam/item_window_strategy.h"

class CPracticeItemFrameWnd;

class PracticeItemStrategy final : public ItemWindowStrategy {
 public:
  explicit PracticeItemStrategy(CPracticeItemFrameWnd& window) : m_window(window) {}

  ItemWindowKind Kind() const override { return ItemWindowKind::Practice; }
  void Init() override;
  void BuildItemTree() override;
  void SelectTreeItem() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void RestartPractice() override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void PlayMaterialAudio(int action) override;
  void PlayRecording(int action) override;

 private:
  CPracticeItemFrameWnd& m_window;
};
