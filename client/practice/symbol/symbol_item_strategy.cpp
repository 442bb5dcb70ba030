#include "client/practice/symbol/symbol_item_strategy.h"

#include "client/practice/symbol/symbol_item_frame.h"

void SymbolItemStrategy::Init() { m_window.Init(); }
void SymbolItemStrategy::BuildItemTree() { m_window.BuildItemTree(); }
void SymbolItemStrategy::RefreshSelectionStatus() { m_window.RefreshSelectionStatus(); }
void SymbolItemStrategy::ShowResult(int mode) { m_window.ShowResult(mode); }
void SymbolItemStrategy::HoldRunForQuestion(bool on) { m_window.HoldRunForQuestion(on); }
void SymbolItemStrategy::OnSetFocus(DuiLib::TNotifyUI& msg) { m_window.OnSetFocus(msg); }
LRESULT SymbolItemStrategy::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return m_window.OnCopyData(uMsg, wParam, lParam, bHandled);
}

ItemWindowStrategy::ButtonRules SymbolItemStrategy::Buttons() const {
  ButtonRules rules;
  rules.historyButtons = !m_window.IsHomeworkExam();
  rules.historyScore = false;
  rules.returnButtons = !m_window.IsHomeworkExam();
  // Past the last item the navigation opens.
  rules.nextOnLast = true;
  rules.translationGuide = false;
  return rules;
}
