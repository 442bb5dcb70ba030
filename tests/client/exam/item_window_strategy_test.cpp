// The rules of the item windows' kinds, asked of their strategies with no window: the listening
// window's from a selection of the test's own.
#include "client/exam/item_window_strategy.h"

#include <gtest/gtest.h>

#include "client/exam/item_selection.h"
#include "client/exam/listen_item_strategy.h"

namespace {

using Rules = ItemWindowStrategy::ButtonRules;

// Each field gets its own EXPECT, so one mismatch does not hide the rest, and the label names the
// failing case, since the reported line is in this helper whoever called it.
void ExpectRules(const Rules& got, const Rules& want, const char* what) {
  EXPECT_EQ(got.historyButtons, want.historyButtons) << what;
  EXPECT_EQ(got.historyScore, want.historyScore) << what;
  EXPECT_EQ(got.returnButtons, want.returnButtons) << what;
  EXPECT_EQ(got.nextOnLast, want.nextOnLast) << what;
  EXPECT_EQ(got.translationGuide, want.translationGuide) << what;
}

// Rules{} is the expected value here, so changing a default in ButtonRules moves both sides of the
// comparison together.
TEST(ItemWindowStrategyTest, TheDefaultKindsKeepTheFramesButtons) {
  for (ItemWindowKind kind : {ItemWindowKind::Other, ItemWindowKind::Examine, ItemWindowKind::Practice}) {
    const ItemWindowStrategy rules(kind);
    EXPECT_EQ(rules.Kind(), kind);
    ExpectRules(rules.Buttons(), Rules{}, "a default kind");
  }
  EXPECT_EQ(ItemWindowStrategy().Kind(), ItemWindowKind::Other);
}

TEST(ListenItemStrategyTest, TheReturnButtonsFollowTheSelectedItemsCategory) {
  struct Case {
    const char* category;
    bool oral;
  };
  // The empty category counts as oral, and so does "Choose" beside the answer category "choose":
  // the match is case-sensitive, and a category that is not recognised falls to the oral side.
  const Case cases[] = {
      {"read_sentence", true},       {"read_word", true},          {"read_chapter", true},
      {"", true},                    {"choose", false},            {"Fill_in_the_blanks", false},
      {"Listen_judge", false},       {"Listening_lyrics", false},  {"check_answers", false},
      {"Choose", true},
  };
  ItemSelection selection;
  // The strategy is built once, before the selection has an item, so the loop below only passes if
  // it goes on consulting this same selection.
  const ListenItemStrategy rules(selection);
  EXPECT_EQ(rules.Kind(), ItemWindowKind::Other);
  // No item is not the same as an item with an empty category: the first hides the return buttons,
  // the second shows them.
  Rules none;
  none.historyScore = false;
  none.returnButtons = false;
  ExpectRules(rules.Buttons(), none, "no item selected");
  for (const Case& c : cases) {
    EXPECT_EQ(ListenItemStrategy::IsOralItem(c.category), c.oral) << c.category;
    EXPECT_EQ(ListenItemStrategy::IsAnswerCategory(c.category), !c.oral) << c.category;
    // The rules read the selection as it stands: the item selected after the strategy was made.
    auto* item = new PracticeItemInfo;
    item->Category = c.category;
    selection.items.push_back(item);
    selection.current = item;
    Rules want;
    want.historyScore = false;
    want.returnButtons = c.oral;
    ExpectRules(rules.Buttons(), want, c.category);
  }
  // The items stay in the list and only the current pointer is cleared, so the rules must depend
  // on the pointer, not on the list being empty.
  selection.current = nullptr;
  ExpectRules(rules.Buttons(), none, "the selection emptied");
}

}  // namespace
