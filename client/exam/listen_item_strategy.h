#pragma once
// ListenItemStrategy: what the frame asks of the listening item window (CListenItemFrameWnd): its
// start-up, its tree and selection, a result shown, the exit question's hold of the step run, the
// clicks and focus, the scoring replies, the choice answers it scores itself, the recording the
// control window plays and its button rules. It is not the window: it holds the window it was made
// for and hands each of the frame's questions to the window's member of the same name.
#include "client/exam/item_window_strategy.h"

class CListenItemFrameWnd;

class ListenItemStrategy final : public ItemWindowStrategy {
 public:
  explicit ListenItemStrategy(CListenItemFrameWnd& window) : m_window(window) {}

  void Init() override;
  void BuildItemTree() override;
  void SelectTreeItem() override;
  void RefreshSelectionStatus() override;
  void ShowResult(int mode) override;
  void HoldRunForQuestion(bool on) override;
  void OnItemClick(DuiLib::TNotifyUI& msg) override;
  void OnSetFocus(DuiLib::TNotifyUI& msg) override;
  LRESULT OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnGetChooseDetail(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void PlayRecording(int action) override;
  // The history-score button itself stays hidden; the return buttons show for spoken items only.
  ButtonRules Buttons() const override;

 private:
  CListenItemFrameWnd& m_window;
};
