/*
 * Matches categories by exact name, so an unlisted one counts as spoken, and works out the button
 * rules from whatever item is selected at the call.
 */
#include "client/exam/listen_item_strategy.h"

bool ListenItemStrategy::IsAnswerCategory(const CString& category) {
  return category == "choose" || category == "Fill_in_the_blanks" || category == "Listen_judge" ||
         category == "Listening_lyrics" || category == "check_answers";
}

ItemWindowStrategy::ButtonRules ListenItemStrategy::Buttons() const {
  ButtonRules rules;
  rules.historyScore = false;
  const PracticeItemInfo* item = m_selection.current;
  // No selection counts as not spoken.
  rules.returnButtons = item != nullptr && IsOralItem(item->Category);
  return rules;
}
