/*
 * Writes homework rows to the local database and checks what HomeworkList reads back or derives
 * from them: the full record, whether the end time has passed, and whether another reading is due.
 * Most tests store a complete row through SaveRow and then ask for it by id, so the row has to
 * exist before the call. The last test inserts just the columns its rule depends on. Unknown ids
 * are covered as well, for the loaders and for the yes/no questions.
 */
#include "client/db/homework_list.h"

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/db_util.h"

namespace {

using HomeworkListTest = DbFixture;

// The homework module's positional insert, as it writes a row.
int SaveRow(const char* id, long long end, const char* firstColumn, int onSentence) {
  // No columns are named, so the values must follow the table's column order exactly, and format
  // and arguments must change together. The times use %.0lf, which needs a double; that is why end
  // is cast.
  std::string sql = dbutil::Sql(
      "INSERT OR REPLACE INTO HomeworkList \t\t\t\t\tValues(%Q, %Q, %Q, %.0lf, %.0lf, %d, %d, %lf, %lf, %lf, %lf, %d, "
      "%d, \t\t\t\t\t\t%Q, %Q, %d, %Q, %d, %d, %d, %Q, %Q, %d, %Q, %d, %d, %d, %d, %Q, \t\t\t\t\t\t%Q, %Q, %Q, %Q, %Q, "
      "%d, %Q, %d, %Q, %d, %d, %d, %d , %Q, %Q, %d, \t\t\t\t\t\t%d, %d, %Q, %d, %.2lf, %Q, %.0lf, %d, %.2lf, %.2lf, "
      "%d, %d, %d, %d) ",
      "no1", id, "S1", 1700000000.0, static_cast<double>(end), 0, 0, 40.0, 80.0, 50.0, 100.0, 1, 0, "E1", "seq", 1,
      "remark", 0, 1, 2, "unit", "column", 1, "作业", 30, 600, 2, 0, firstColumn, "first", "m1", "module", "area",
      "https://cdn.example/x.zip", 3, "intro", 0, "R1", 1, 4, 0, 25, "", "region", 60, 0, 1, "plan", 3, 1.5, "P0",
      1700000000.0, 0, 0.75, 60.0, 1, onSentence, 3, 1);
  return CBaseOpr::execSql(sql.c_str());
}

TEST_F(HomeworkListTest, LoadsTheStoredRow) {
  // The end time does not fit in 32 bits (the limit is 4294967296), so a narrowing anywhere
  // between row and record would show below.
  ASSERT_EQ(SaveRow("H1", 5000000000LL, "9", 1), 1);
  tag_HomeworkItem h;
  ASSERT_TRUE(HomeworkList::LoadHomework("H1", h));
  EXPECT_EQ(h.HomeworkID, "H1");
  EXPECT_EQ(h.SetID, "S1");
  EXPECT_EQ(h.End, 5000000000LL);
  EXPECT_DOUBLE_EQ(h.Point, 40);
  EXPECT_DOUBLE_EQ(h.Complete, 100);
  EXPECT_EQ(h.Name, "作业");
  EXPECT_EQ(h.UseTime, 30);
  EXPECT_EQ(h.LimitTime, 600);
  EXPECT_EQ(h.Link, "https://cdn.example/x.zip");
  EXPECT_EQ(h.EngineArea, "area");
  EXPECT_EQ(h.FollowType, 3);
  EXPECT_EQ(h.ParentHWID, "P0");
  EXPECT_DOUBLE_EQ(h.HWOrd, 1.5);
  EXPECT_DOUBLE_EQ(h.PassLine, 60);
  EXPECT_EQ(h.PractiseCount, 3);
  EXPECT_EQ(h.CompleteCount, 1);
  EXPECT_TRUE(h.PerSentence);
  EXPECT_EQ(HomeworkList::GetHomework("H1").Name, "作业");

  // The sentence flag is 1 again, but the first column is 4 instead of 9, so the flag alone must
  // not set PerSentence.
  ASSERT_EQ(SaveRow("H2", 0, "4", 1), 1);
  EXPECT_FALSE(HomeworkList::GetHomework("H2").PerSentence);  // only follow-reading homework
}

TEST_F(HomeworkListTest, EndTimePassedOnlyForAFoundHomeworkWithAnEndBeforeNow) {
  // Times are seconds since 1970: 1000 is long past and 5000000000 far ahead. An end of 0 means
  // there is none, so it must not count as passed.
  ASSERT_EQ(SaveRow("Past", 1000, "9", 0), 1);
  ASSERT_EQ(SaveRow("Future", 5000000000LL, "9", 0), 1);
  ASSERT_EQ(SaveRow("NoEnd", 0, "9", 0), 1);
  EXPECT_TRUE(HomeworkList::IsEndTimePassed("Past"));
  EXPECT_FALSE(HomeworkList::IsEndTimePassed("Future"));
  EXPECT_FALSE(HomeworkList::IsEndTimePassed("NoEnd"));
  EXPECT_FALSE(HomeworkList::IsEndTimePassed("absent"));
}

TEST_F(HomeworkListTest, MissingHomework) {
  ASSERT_EQ(SaveRow("H1", 0, "9", 0), 1);
  tag_HomeworkItem h;
  h.Name = "kept";
  // With H1 stored, an id pasted unquoted into the statement would match that row; it has to be
  // compared as one plain text. A failed load also leaves the caller's record as it was, whereas
  // GetHomework returns one with its defaults.
  EXPECT_FALSE(HomeworkList::LoadHomework("x' or '1'='1", h));
  EXPECT_EQ(h.Name, "kept");
  tag_HomeworkItem none = HomeworkList::GetHomework("none");
  EXPECT_EQ(none.HomeworkID, "");
  EXPECT_EQ(none.SetID, "0");
  EXPECT_EQ(none.Pass, 1);
}

}  // namespace

// True when at least one reading is done, more are required, and Complete is 0 or 100. At 50 (M3)
// the current reading must be finished first.
TEST_F(HomeworkListTest, InMultiPracticeBetweenReadings) {
  struct Case {
    const char* id;
    int required, done;
    double complete;
    bool expected;
  } cases[] = {
      {"M1", 3, 1, 0, true},      // second reading not begun
      {"M2", 3, 1, 100, true},    // between readings, the last one complete
      {"M3", 3, 1, 50, false},    // a reading under way
      {"M4", 3, 0, 0, false},     // no reading done yet
      {"M5", 3, 3, 100, false},   // every reading done
      {"M6", 1, 1, 100, false},   // one reading required
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Exec(dbutil::Sql("insert into HomeworkList(HomeworkID, PractiseCount, CompleteCount, Complete) "
                               "values(%Q, %d, %d, %lf)",
                               c.id, c.required, c.done, c.complete)),
              1);
    EXPECT_EQ(HomeworkList::NeedsNextRepetition(c.id), c.expected) << c.id;
  }
  EXPECT_FALSE(HomeworkList::NeedsNextRepetition(""));
  EXPECT_FALSE(HomeworkList::NeedsNextRepetition("0"));
  EXPECT_FALSE(HomeworkList::NeedsNextRepetition("unknown"));
}
