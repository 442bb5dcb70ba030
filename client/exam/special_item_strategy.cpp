/*
 * Forwards calls unchanged and returns the window's own result; nothing is checked or stored on
 * the way, so the preconditions are those of the window's methods, and the window must outlive the
 * strategy that refers to it.
 */
#include "client/exam/special_item_strategy.h"

#include "client/exam/special_item_frame.h"

void SpecialItemStrategy::Init() { m_window.Init(); }
void SpecialItemStrategy::BuildItemTree() { m_window.BuildItemTree(); }
void SpecialItemStrategy::SelectTreeItem() { m_window.SelectTreeItem(); }
void SpecialItemStrategy::RefreshSelectionStatus() { m_window.RefreshSelectionStatus(); }
void SpecialItemStrategy::ShowResult(int mode) { m_window.ShowResult(mode); }
void SpecialItemStrategy::HoldRunForQuestion(bool on) { m_window.HoldRunForQuestion(on); }
void SpecialItemStrategy::OnItemClick(DuiLib::TNotifyUI& msg) { m_window.OnItemClick(msg); }
void SpecialItemStrategy::OnSetFocus(DuiLib::TNotifyUI& msg) { m_window.OnSetFocus(msg); }
LRESULT SpecialItemStrategy::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return m_window.OnCopyData(uMsg, wParam, lParam, bHandled);
}
