#pragma once
// ExamineItemStrategy: what the frame asks of the exam item window (CExamineItemFrameWnd): its
// start-up, its first page, its tree and selection, a result shown, the exit question's hold of the
// step run, the clicks and focus, the scoring replies and the material and recording the control
// windows play. It is not the window: it holds the window it was made for and hands each of the
// frame's questions to the window's member of the same name.
#include "client/exam/item_window_strategy.h"

class CExamineItemFrameWnd;

class ExamineItemStrategy final : public ItemWindowStrategy {
 public:
  explicit ExamineItemStrategy(CExamineItemFrameWnd& window) : m_window(window) {}

  ItemWindowKind Kind() const override { return ItemWindowKind::Examine; }
  void Init() override;
  void OnPageInitComplete() override;
  void BuildItemTree() override;
  void SelectTreeItem() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void HoldRunForQuestion(bool on) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void PlayMaterialAudio(int action) override;
  void PlayRecording(int action) override;

 private:
  CExamineItemFrameWnd& m_window;
};
