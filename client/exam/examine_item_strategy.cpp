/*
 * Passes the frame's calls straight to the exam item window, with arguments and results unchanged.
 * It keeps no state beyond a reference to that window, which must therefore outlive the strategy.
 */
#include "client/exam/examine_item_strategy.h"

#include "client/exam/examine_item_frame.h"

void ExamineItemStrategy::Init() { m_window.Init(); }
void ExamineItemStrategy::OnPageInitComplete() { m_window.OnPageInitComplete(); }
void ExamineItemStrategy::BuildItemTree() { m_window.BuildItemTree(); }
void ExamineItemStrategy::SelectTreeItem() { m_window.SelectTreeItem(); }
void ExamineItemStrategy::RefreshSelectionStatus() { m_window.RefreshSelectionStatus(); }
void ExamineItemStrategy::ShowResult(int mode) { m_window.ShowResult(mode); }
void ExamineItemStrategy::HoldRunForQuestion(bool on) { m_window.HoldRunForQuestion(on); }
void ExamineItemStrategy::OnItemClick(DuiLib::TNotifyUI& msg) { m_window.OnItemClick(msg); }
void ExamineItemStrategy::OnSetFocus(DuiLib::TNotifyUI& msg) { m_window.OnSetFocus(msg); }
LRESULT ExamineItemStrategy::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // bHandled travels by reference, so the window's own decision on whether the message was handled
  // reaches the caller along with the result.
  return m_window.OnCopyData(uMsg, wParam, lParam, bHandled);
}
void ExamineItemStrategy::PlayMaterialAudio(int action) { m_window.PlayMaterialAudio(action); }
void ExamineItemStrategy::PlayRecording(int action) { m_window.PlayRecording(action); }
