#include "client/exam/listen_item_strategy.h"

#include "client/exam/listen_item_frame.h"

void ListenItemStrategy::Init() { m_window.Init(); }
void ListenItemStrategy::BuildItemTree() { m_window.BuildItemTree(); }
void ListenItemStrategy::SelectTreeItem() { m_window.SelectTreeItem(); }
void ListenItemStrategy::RefreshSelectionStatus() { m_window.RefreshSelectionStatus(); }
void ListenItemStrategy::ShowResult(int mode) { m_window.ShowResult(mode); }
void ListenItemStrategy::HoldRunForQuestion(bool on) { m_window.HoldRunForQuestion(on); }
void ListenItemStrategy::OnItemClick(DuiLib::TNotifyUI& msg) { m_window.OnItemClick(msg); }
void ListenItemStrategy::OnSetFocus(DuiLib::TNotifyUI& msg) { m_window.OnSetFocus(msg); }
LRESULT ListenItemStrategy::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return m_window.OnCopyData(uMsg, wParam, lParam, bHandled);
}
LRESULT ListenItemStrategy::OnGetChooseDetail(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return m_window.OnGetChooseDetail(uMsg, wParam, lParam, bHandled);
}
void ListenItemStrategy::PlayRecording(int action) { m_window.PlayRecording(action); }

ItemWindowStrategy::ButtonRules ListenItemStrategy::Buttons() const {
  ButtonRules rules;
  rules.historyScore = false;
  const PracticeItemInfo* item = m_window.CurrentItem();
  rules.returnButtons = item != nullptr && CListenItemFrameWnd::IsOralItem(item->Category);
  return rules;
}
