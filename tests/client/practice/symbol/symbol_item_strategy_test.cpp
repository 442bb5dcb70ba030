// The phonetic-symbol window's rules, asked of its strategy with no window.
#include "client/practice/symbol/symbol_item_strategy.h"

#include <gtest/gtest.h>

namespace {

TEST(SymbolItemStrategyTest, AHomeworkExamHidesTheHistoryAndReturnButtons) {
  SymbolItemStrategy rules;
  EXPECT_EQ(rules.Kind(), ItemWindowKind::Other);
  EXPECT_FALSE(rules.HomeworkExam());
  // The same object takes all three values, so the final false checks that clearing the flag
  // brings both button groups back.
  for (bool exam : {false, true, false}) {
    rules.SetHomeworkExam(exam);
    const ItemWindowStrategy::ButtonRules got = rules.Buttons();
    EXPECT_EQ(got.historyButtons, !exam) << exam;
    EXPECT_EQ(got.returnButtons, !exam) << exam;
    // The remaining rules are expected to be constant, whichever way the exam flag is set.
    EXPECT_FALSE(got.historyScore) << exam;
    EXPECT_TRUE(got.nextOnLast) << exam;
    EXPECT_FALSE(got.translationGuide) << exam;
  }
}

}  // namespace
