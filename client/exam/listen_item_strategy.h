#pragma once
// ListenItemStrategy: the listening item window's rules, read from the frame's selection
// (ItemSelection) it is made with: which items are spoken (the others are answered on the page),
// the history-score button that stays hidden and the return buttons that show for a spoken item
// only.
#include "client/exam/item_selection.h"
#include "client/exam/item_window_strategy.h"
#include "platform/mfc/cstring.h"

class ListenItemStrategy final : public ItemWindowStrategy {
 public:
  explicit ListenItemStrategy(const ItemSelection& selection) : m_selection(selection) {}

  // The categories answered on the page (a choice, a blank, a judgement, lyrics, the answers'
  // check); every other category is spoken.
  static bool IsAnswerCategory(const CString& category);
  static bool IsOralItem(const CString& category) { return !IsAnswerCategory(category); }

  // The history-score button itself stays hidden; the return buttons show for spoken items only.
  ButtonRules Buttons() const override;

 private:
  const ItemSelection& m_selection;
};
