// The result card's score text and the section title.
#include "client/exam/result_card.h"

#include "gtest/gtest.h"

namespace {

TEST(ResultCard, ScoreTemplate) {
  // The numbers drop trailing zeros: 12.5 keeps its decimal, while 20 prints without one.
  EXPECT_EQ(ResultCard::FillScore("<f c='$color$'>$point$</f>/$total_point$", 12.5, 20, "#ff0000"),
            "<f c='#ff0000'>12.5</f>/20");
  EXPECT_EQ(ResultCard::FillScore("共$total_point$分", 3, 7.25, "#000000"), "共7.25分");  // no "$point$"
  // 3.456 rounds to two decimals. The zero total and empty colour leave no trace, as the template
  // names neither.
  EXPECT_EQ(ResultCard::FillScore("$point$", 3.456, 0, ""), "3.46");
}

TEST(ResultCard, ScoreShownOnlyForACompletePaperOutsideHomework) {
  EXPECT_TRUE(ResultCard::ShowsScore(100, false));
  // Completeness is not rounded: 99.9999 still counts as unfinished.
  EXPECT_FALSE(ResultCard::ShowsScore(99.9999, false));
  EXPECT_FALSE(ResultCard::ShowsScore(100, true));
}

TEST(ResultCard, SectionTitle) {
  EXPECT_EQ(ResultCard::SectionTitle("第一题", 2.5), "第一题 (本题2.5分)");
  EXPECT_EQ(ResultCard::SectionTitle("B", 10), "B (本题10分)");
}

}  // namespace
