#include "client/practice/symbol/symbol_item_strategy.h"

ItemWindowStrategy::ButtonRules SymbolItemStrategy::Buttons() const {
  ButtonRules rules;
  rules.historyButtons = !m_homeworkExam;
  rules.historyScore = false;
  rules.returnButtons = !m_homeworkExam;
  // Past the last item the navigation opens.
  rules.nextOnLast = true;
  rules.translationGuide = false;
  return rules;
}
