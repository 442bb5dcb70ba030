// The item cursor's moves at the ends of its list, seeking by item id, and the score rounding
// with and without the rounding up to eighths.
#include <gtest/gtest.h>

#include "client/ui/item_cursor.h"

namespace {

ItemCtrlInfo Step(int itemId, const char* file = "") {
  ItemCtrlInfo info;
  info.ItemID = itemId;
  info.FileName = file;
  return info;
}

TEST(ItemCursorTest, MovesAndSeeksAtTheEdges) {
  ItemCursor empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.IsFirst());
  EXPECT_FALSE(empty.MoveNext());
  EXPECT_FALSE(empty.MovePrev());
  EXPECT_FALSE(empty.SeekById(1));

  ItemCursor one;
  one.Append(Step(4, "only"));
  EXPECT_TRUE(one.IsFirst());
  EXPECT_TRUE(one.IsLast());
  EXPECT_EQ(one.GetPrevious().FileName, "only");
  EXPECT_FALSE(one.MoveNext());

  ItemCursor c;
  c.Append(Step(10, "a"));
  c.Append(Step(20, "b"));
  c.Append(Step(20, "c"));
  c.Append(Step(30, "d"));
  EXPECT_EQ(c.GetPrevious().FileName, "a");  // at the start: the first element
  EXPECT_TRUE(c.MoveNext());
  EXPECT_EQ(c.GetCurrent().FileName, "b");
  EXPECT_EQ(c.GetPrevious().FileName, "a");
  EXPECT_TRUE(c.SeekLast());
  EXPECT_TRUE(c.IsLast());
  EXPECT_FALSE(c.MoveNext());
  EXPECT_EQ(c.Index(), 3);
  EXPECT_TRUE(c.SeekById(20));  // two hold it: the first wins
  EXPECT_EQ(c.GetCurrent().FileName, "b");
  EXPECT_FALSE(c.SeekById(99));
  EXPECT_EQ(c.Index(), 1);
  EXPECT_EQ(c.Rewind().FileName, "a");
  EXPECT_FALSE(c.MovePrev());
  EXPECT_EQ(c.Index(), 0);

  // The cursor holds copies: changing a read element changes nothing inside.
  ItemCtrlInfo copy = c.GetCurrent();
  copy.FileName = "changed";
  EXPECT_EQ(c.GetCurrent().FileName, "a");
}

TEST(ItemCursorTest, ScoreRoundingTable) {
  const struct {
    int rateScale;
    double score;
    int decimals;
    bool adjust;
    double full;
    double expected;
  } cases[] = {
      {0, 7.456, 2, true, 7, 7.00},      // capped only, then rounded
      {0, 7.456, 2, true, 0, 7.46},      // no full marks: no cap
      {1, 2.3, 2, true, 0, 2.38},        // 2.375 rounded up to eighths, then "%.2lf"
      {1, 2.3, 3, true, 0, 2.375},
      {1, 2.3, 2, false, 0, 2.3},        // no adjust: no eighths
      {0, 9.5, 2, false, 5, 9.5},        // no adjust: no cap
      {0, 1.23456789, 1, false, 0, 1.2},
      {0, 1.23456789, 5, false, 0, 1.23457},
      {0, 1.23456789, 0, false, 0, 1.23456789},  // decimals outside 1..5: the score as it is
      {0, 1.23456789, 6, false, 0, 1.23456789},
      {1, 2.3, 9, true, 0, 2.375},
      {1, 0.000001, 2, true, 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(AdjustAndRoundScore(c.score, c.decimals, c.adjust, c.full, c.rateScale), c.expected)
        << c.rateScale << " " << c.score << " " << c.decimals << " " << c.adjust << " " << c.full;
  }
}

// A section played to its end rests on its recording; its review shows the page it last showed.
TEST(ItemCursorTest, ThePageAtOrBeforeTheCurrentStep) {
  auto step = [](int serial, const char* type) {
    ItemCtrlInfo info;
    info.Serial = serial;
    info.PlayType = type;
    return info;
  };
  ItemCursor c;
  for (const auto& s : {step(1, "view.html"), step(2, "file.audio"), step(3, "action.record"), step(4, "view.html"),
                        step(5, "action.record")}) {
    c.Append(s);
  }
  EXPECT_EQ(c.PageAtOrBefore().Serial, 1);
  c.SeekLast();
  EXPECT_EQ(c.PageAtOrBefore().Serial, 4);
  c.MovePrev();
  EXPECT_EQ(c.PageAtOrBefore().Serial, 4) << "a page is its own";
  c.MovePrev();
  EXPECT_EQ(c.PageAtOrBefore().Serial, 1);
  ItemCursor noPage;
  noPage.Append(step(7, "action.record"));
  EXPECT_EQ(noPage.PageAtOrBefore().Serial, 7);
}

}  // namespace
