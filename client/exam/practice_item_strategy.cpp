/*
 * Forwards each of these calls straight to the practice window, passing arguments and return
 * values through unchanged and adding no checks. The bodies sit here because they need the
 * window's full class, which the header only forward-declares. The window is held by reference, so
 * it must outlive this object.
 */
#include "client/exam/practice_item_strategy.h"

#include "client/exam/practice_item_frame.h"

void PracticeItemStrategy::Init() { m_window.Init(); }
void PracticeItemStrategy::BuildItemTree() { m_window.BuildItemTree(); }
void PracticeItemStrategy::SelectTreeItem() { m_window.SelectTreeItem(); }
void PracticeItemStrategy::RefreshSelectionStatus() { m_window.RefreshSelectionStatus(); }
void PracticeItemStrategy::ShowResult(int mode) { m_window.ShowResult(mode); }
void PracticeItemStrategy::RestartPractice() { m_window.RestartPractice(); }
void PracticeItemStrategy::OnItemClick(DuiLib::TNotifyUI& msg) { m_window.OnItemClick(msg); }
void PracticeItemStrategy::OnSetFocus(DuiLib::TNotifyUI& msg) { m_window.OnSetFocus(msg); }
LRESULT PracticeItemStrategy::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return m_window.OnCopyData(uMsg, wParam, lParam, bHandled);
}
void PracticeItemStrategy::PlayMaterialAudio(int action) { m_window.PlayMaterialAudio(action); }
void PracticeItemStrategy::PlayRecording(int action) { m_window.PlayRecording(action); }
