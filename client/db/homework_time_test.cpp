// The homework use-time keeper's start over the stored use times, and the essay columns of the
// composition entry.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "client/core/homework_time.h"
#include "client/core/time_util.h"
#include "client/db/essay_table.h"
#include "client/db/testutil/db_fixture.h"

namespace {

class HomeworkTimeTest : public DbFixture {
 protected:
  // The keeper is one instance for the whole process. Without this reset the next test's SetBegin
  // would find a homework still timed and end it first.
  void TearDown() override {
    CHomeworkTime::Instance()->BeginTiming("", "", 0);
    CHomeworkTime::Instance()->SetStartTime(0);
    DbFixture::TearDown();
  }
  // The resource id is built from the homework id, which is why the test below expects "res-A". A
  // failed ASSERT_EQ leaves only this helper; the calling test goes on.
  void Homework(const char* id, int useTime, int lastUseTime, const char* firstColumn, int onSentence) {
    ASSERT_EQ(Exec(Sql("insert into homeworklist (HomeworkID, Use_time, LastUseTime, FirstColumnID, OnSentence, "
                       "ResID) values ('%s', %d, %d, '%s', %d, 'res-%s')",
                       id, useTime, lastUseTime, firstColumn, onSentence, id)),
              1);
  }
  static std::string Sql(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
  }
};

TEST_F(HomeworkTimeTest, StartCountsOnFromTheStoredTime) {
  Homework("A", 300, 200, "4", 0);
  Homework("S", 80, 120, "9", 1);  // per sentence
  Homework("Z", 50, 0, "4", 0);
  struct Case {
    const char* id;
    bool kill, fromLast;
    int base;
  };
  // A starts from its stored 300, from 0 with kill, and from 200 with both flags, since fromLast
  // is applied after kill. S is per sentence, so its larger last time 120 wins over 80. Z has no
  // last time, so fromLast keeps 50.
  const Case cases[] = {
      {"A", false, false, 300}, {"A", true, false, 0},  {"A", true, true, 200},
      {"S", false, false, 120}, {"Z", false, true, 50}, {"missing", false, false, 0},
  };
  CHomeworkTime* keeper = CHomeworkTime::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    keeper->SetBegin(c.id, c.kill, c.fromLast);
    const int cost = keeper->GetCostNow(c.id);
    EXPECT_GE(cost, c.base);
    EXPECT_LE(cost, c.base + 5);  // a loaded machine's seconds
    EXPECT_EQ(keeper->TimedHomework(), c.id);
  }
  // The loop ended on an id without a row, so A is started again before its resource is checked.
  keeper->SetBegin("A", false, false);
  EXPECT_EQ(keeper->TimedResource(), "res-A");
  EXPECT_GT(keeper->GetStartTime(), 0);
  // Another homework, "0" and "" answer 0.
  for (const char* other : {"S", "0", ""}) EXPECT_EQ(keeper->GetCostNow(other), 0) << other;
}

TEST_F(HomeworkTimeTest, EssayColumnsAreDistinctNonEmptyInEssayOrder) {
  // The second 记叙文 checks that a repeated column appears once, at its first place. The empty
  // column has the lowest order of these rows, so it would come first if it were not left out.
  const char* rows[][3] = {{"e1", "记叙文", "3"}, {"e2", "", "1"}, {"e3", "说明文", "2"},
                           {"e4", "记叙文", "4"}, {"e5", "议论文", "5"}};
  for (auto& r : rows) {
    ASSERT_EQ(Exec(Sql("insert into essay (EssayID, [Column], [Order]) values ('%s', '%s', %s)", r[0], r[1], r[2])),
              1);
  }
  // A null column with order 0 would sort ahead of all the others, so the size check below also
  // covers it.
  ASSERT_EQ(Exec("insert into essay (EssayID, [Column], [Order]) values ('e6', null, 0)"), 1);
  const std::vector<CString> columns = EssayTbl::GetColumns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0], "说明文");
  EXPECT_EQ(columns[1], "记叙文");
  EXPECT_EQ(columns[2], "议论文");
  Exec("delete from essay");
  EXPECT_TRUE(EssayTbl::GetColumns().empty());
}

}  // namespace
