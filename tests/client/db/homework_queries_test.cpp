// The homework queries and rules over homeworklist rows: the values written back (use time,
// points, sequence id), the lock and repetition rules, the child and week readers.
#include <ctime>

#include "client/db/db_util.h"
#include "client/db/homework_list.h"
#include "tests/client/db/testutil/db_fixture.h"

namespace {

// The tests seed HomeworkList with raw SQL and read it back through the HomeworkList methods, or
// seed it and check what a method wrote, so a writer and its reader are not the only proof of each
// other.
class HomeworkQueriesTest : public DbFixture {
 protected:
  // A row with the named columns set (a text of "col=value" pairs as SQL after "set").
  void Row(const char* id, const std::string& set = "") {
    // %Q quotes the id for the insert. An ASSERT in a helper ends only the helper, so the calling
    // test runs on after a failed row.
    ASSERT_EQ(Exec(dbutil::Sql("insert into HomeworkList(HomeworkID) values(%Q)", id)), 1);
    if (!set.empty()) {
      // The id and the set text are joined in as they are, so callers pass ids without a quote and
      // write the quotes of text values themselves.
      ASSERT_EQ(Exec("update HomeworkList set " + set + " where HomeworkID='" + id + "'"), 1);
    }
  }
  static long long Now() { return static_cast<long long>(std::time(nullptr)); }
};

TEST_F(HomeworkQueriesTest, ResIdNeedsAValidId) {
  // The row "0" exists and has a ResID, so the empty answer below comes from refusing the id, not
  // from finding no row.
  Row("0", "ResID='zero'");
  Row("H", "ResID='r9'");
  EXPECT_EQ(HomeworkList::GetResID("0"), "");  // no query for "0"
  EXPECT_EQ(HomeworkList::GetResID(""), "");
  EXPECT_EQ(HomeworkList::GetResID("H"), "r9");
  // Joined raw into the where clause, this text would match every row; the empty answer shows that
  // it is compared as one value.
  EXPECT_EQ(HomeworkList::GetResID("x' or '1'='1"), "");
}

// With a limit of 600, 1000 seconds are stored as 600. With a limit of 0 there is no cap, and the
// 1000 stay.
TEST_F(HomeworkQueriesTest, UseTimeIsCappedAtAPositiveLimit) {
  struct Case {
    int limit, seconds;
    bool alsoLast;
    // The values expected after the save. LastUseTime is seeded with 7, so a 7 here means that the
    // save left that column alone because alsoLast was false.
    int useTime, lastUse;
  } cases[] = {
      {600, 1000, false, 600, 7},
      {0, 1000, false, 1000, 7},
      {600, 300, true, 300, 300},
      {600, -20, true, 0, 0},  // a clock set back stores 0, not the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The cases share the id "U"; the delete lets each one start from a single fresh row with
    // LastUseTime back at 7.
    Exec("delete from HomeworkList");
    Row("U", "Limit_time=" + std::to_string(c.limit) + ", LastUseTime=7");
    EXPECT_EQ(HomeworkList::SaveUseTime("U", c.seconds, c.alsoLast), 1);
    const tag_HomeworkItem h = HomeworkList::GetHomework("U");
    EXPECT_EQ(h.UseTime, c.useTime);
    EXPECT_EQ(h.LastUseTime, c.lastUse);
  }
  // An id without a row gives 0, while the cases above give 1 for the one row changed.
  EXPECT_EQ(HomeworkList::SaveUseTime("absent", 10, false), 0);
}

TEST_F(HomeworkQueriesTest, PointsSequenceAndSubmitTimeAreWrittenBack) {
  Row("P0", "TotalPoint=0");
  Row("P50", "TotalPoint=50");
  // AvgPoint is the point as a percentage of TotalPoint: 45 of 50 gives 90. A total of 0 cannot be
  // divided by, so P0 keeps the plain 45 in both columns.
  EXPECT_EQ(HomeworkList::UpdatePoint("P0", 45), 1);
  EXPECT_EQ(HomeworkList::UpdatePoint("P50", 45), 1);
  // SQLite writes a real number with its decimal point when it joins it to text, so "45.0" also
  // shows that both columns hold reals.
  EXPECT_EQ(Text("select Point||'/'||AvgPoint from HomeworkList where HomeworkID='P0'"), "45.0/45.0");
  EXPECT_DOUBLE_EQ(HomeworkList::GetHomework("P50").AvgPoint, 90);
  // The quote has to come back unchanged, so the sequence id must be escaped when it is written.
  EXPECT_EQ(HomeworkList::SaveSeqID("P0", "s'1"), 1);
  EXPECT_EQ(HomeworkList::GetHomework("P0").SeqID, "s'1");
  EXPECT_EQ(HomeworkList::SaveSubmitTime("P0", "2024-03-01 08:00:00"), 1);
  EXPECT_EQ(HomeworkList::GetHomework("P0").SubmitTime, "2024-03-01 08:00:00");
}

// Overtime=1 locks at once. Otherwise the lock needs AllowOvertime=1, an End in the past and
// finished work. Where PractiseCount is 3, the readings decide: 2 of 3 stays open even with
// Status=1, and 3 of 3 locks without it.
TEST_F(HomeworkQueriesTest, OvertimeLockAndDeadline) {
  // An hour on either side of now keeps the outcome independent of how long the test runs.
  const std::string past = "End=" + std::to_string(Now() - 3600);
  const std::string future = "End=" + std::to_string(Now() + 3600);
  struct Case {
    const char* id;
    std::string set;
    bool locked;
  } cases[] = {
      {"over", "Overtime=1, " + future, true},                                         // whatever else holds
      {"doneLate", "AllowOvertime=1, Status=1, " + past, true},                        // done by status
      {"doneEarly", "AllowOvertime=1, Status=1, " + future, false},                    // before End
      {"complete", "AllowOvertime=1, Complete=100, " + past, true},                    // done by completion
      {"notAllowed", "AllowOvertime=0, Status=1, " + past, false},
      {"readings", "AllowOvertime=1, Status=1, PractiseCount=3, CompleteCount=2, " + past, false},
      {"readingsDone", "AllowOvertime=1, PractiseCount=3, CompleteCount=3, " + past, true},
  };
  for (const Case& c : cases) {
    // The rows are kept after the loop because the deadline checks below use "complete" and
    // "doneEarly" again.
    Row(c.id, c.set);
    EXPECT_EQ(HomeworkList::IsOvertimeLocked(c.id), c.locked) << c.id;
  }
  EXPECT_FALSE(HomeworkList::IsOvertimeLocked("absent"));
  EXPECT_TRUE(HomeworkList::IsPastDeadline("absent"));  // End 0
  EXPECT_TRUE(HomeworkList::IsPastDeadline("complete"));
  EXPECT_FALSE(HomeworkList::IsPastDeadline("doneEarly"));
}

TEST_F(HomeworkQueriesTest, NextRepetitionOnlyBetweenReadings) {
  // One of three readings is done in both rows. Complete=0 means the next one has not begun; at 40
  // a reading is under way, so no new one is due.
  Row("R0", "PractiseCount=3, CompleteCount=1, Complete=0");
  Row("R40", "PractiseCount=3, CompleteCount=1, Complete=40");
  EXPECT_TRUE(HomeworkList::NeedsNextRepetition("R0"));
  EXPECT_FALSE(HomeworkList::NeedsNextRepetition("R40"));
  EXPECT_FALSE(HomeworkList::NeedsNextRepetition("0"));
}

TEST_F(HomeworkQueriesTest, PercentModulesAndChildren) {
  for (const char* code : {"9", "4", "5", "6", "127", "159"}) EXPECT_TRUE(HomeworkList::UsesPercentScore(code)) << code;
  // The whole code must match: "1" begins the listed 127 and 159, and "109" contains a 9, yet
  // neither counts.
  for (const char* code : {"", "1", "10", "109", "8"}) EXPECT_FALSE(HomeworkList::UsesPercentScore(code)) << code;

  // The second child is inserted first, so the answers below can only come from HWOrd, not from
  // the order of insertion.
  Row("c2", "ParentHWID='P', HWOrd=2, Complete=10");
  Row("c1", "ParentHWID='P', HWOrd=1, Complete=100");
  Row("c3", "ParentHWID='P', HWOrd=3, Complete=0");
  EXPECT_EQ(HomeworkList::GetFirstChild("P").HomeworkID, "c1");
  // c1 comes first but stands at 100, so the search moves on to c2 at 10.
  EXPECT_EQ(HomeworkList::GetFirstUnfinishedChild("P").HomeworkID, "c2");
  const tag_HomeworkItem none = HomeworkList::GetFirstChild("none");
  EXPECT_EQ(none.HomeworkID, "");
  // A miss returns a default item, whose SetID is "0" and not empty; callers detect it by the
  // empty HomeworkID.
  EXPECT_EQ(none.SetID, "0");
}

TEST_F(HomeworkQueriesTest, WeeksGroupTheRows) {
  EXPECT_EQ(HomeworkList::LoadAllByWeek().size(), 1u);  // an empty table: one empty group
  EXPECT_TRUE(HomeworkList::LoadAllByWeek()[0].empty());
  Row("a", "Week=0");
  Row("b", "Week=0");
  Row("c", "Week=1");
  Row("d", "Week=2, HWOrd=2");
  Row("e", "Week=2, HWOrd=1");
  const auto groups = HomeworkList::LoadAllByWeek();
  // The weeks 0, 1 and 2 give two groups: the rows of week 0 are left out once a later week
  // exists, so index 0 holds week 1.
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 1u);
  EXPECT_EQ(groups[0][0].HomeworkID, "c");
  ASSERT_EQ(groups[1].size(), 2u);
  // Inside a week the rows follow HWOrd, so e with 1 comes before d with 2.
  EXPECT_EQ(groups[1][0].HomeworkID, "e");

  Exec("delete from HomeworkList");
  Row("a", "Week=0");
  EXPECT_EQ(HomeworkList::LoadAllByWeek().at(0).size(), 1u);  // week 0 alone is a group
}

TEST_F(HomeworkQueriesTest, PlanBeginKeepsSecondsBeyond2038) {
  // This is 2147483653, just past the largest signed 32-bit value of 2147483647; a read through a
  // 32-bit int would change it. The LL suffix keeps the shift itself from overflowing.
  const long long planBegin = (1LL << 31) + 5;
  Row("W", "PlanBegin=" + std::to_string(planBegin));
  EXPECT_EQ(HomeworkList::GetHomework("W").PlanBegin, planBegin);
}

}  // namespace
