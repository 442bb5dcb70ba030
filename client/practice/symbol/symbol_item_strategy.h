#pragma once
// SymbolItemStrategy: the phonetic-symbol item window's rules: the history and return buttons stay
// hidden in a homework exam and the history score button always; the next-item button stays
// enabled on the last item (past it the navigation opens); its bar has no 译 button. Whether the
// homework is an exam is told it at the window's start-up.
#include "client/exam/item_window_strategy.h"

class SymbolItemStrategy final : public ItemWindowStrategy {
 public:
  void SetHomeworkExam(bool on) { m_homeworkExam = on; }
  bool HomeworkExam() const { return m_homeworkExam; }

  ButtonRules Buttons() const override;

 private:
  bool m_homeworkExam = false;
};
