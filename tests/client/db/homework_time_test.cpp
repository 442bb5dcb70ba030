// The homework use-time keeper's start over the stored use times (on the manual clock), and the
// essay columns of the composition entry.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "client/core/homework_time.h"
#include "client/core/time_util.h"
#include "client/db/essay_table.h"
#include "client/db/homework_time_reader.h"
#include "client/db/resource_rows.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "platform/win/clock.h"

namespace {

class HomeworkTimeTest : public DbFixture {
 protected:
  // The base set-up comes first, and then the reader is installed that lets the keeper find stored
  // use times and resource ids.
  void SetUp() override {
    DbFixture::SetUp();
    InstallHomeworkTimeReader(keeper_, rows_);
  }
  // The manual clock is a local of the test body and is already destroyed here, so the global
  // pointer to it is cleared before the base tear-down runs.
  void TearDown() override {
    win::SetClock(nullptr);
    DbFixture::TearDown();
  }
  // The resource id is derived from the homework id, "A" giving "res-A", which lets a test tell
  // whose resource is being timed.
  void Homework(const char* id, int useTime, int lastUseTime, const char* firstColumn, int onSentence) {
    ASSERT_EQ(Exec(Sql("insert into homeworklist (HomeworkID, Use_time, LastUseTime, FirstColumnID, OnSentence, "
                       "ResID) values ('%s', %d, %d, '%s', %d, 'res-%s')",
                       id, useTime, lastUseTime, firstColumn, onSentence, id)),
              1);
  }
  // Plain formatting without any escaping, so the arguments must not contain quotes. Text beyond
  // 511 characters would be cut off.
  static std::string Sql(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
  }
  // The test's own resource rows and keeper, its reader installed over the rows.
  SignedInSessionRecord session_;
  // Members are destroyed in reverse order: the keeper goes before the rows its reader works on,
  // and the rows before the session they point to. Keep this order of declaration.
  ResourceRows rows_{&session_};
  CHomeworkTime keeper_;
};

TEST_F(HomeworkTimeTest, StartCountsOnFromTheStoredTime) {
  Homework("A", 300, 200, "4", 0);
  Homework("S", 80, 120, "9", 1);  // per sentence
  Homework("Z", 50, 0, "4", 0);
  Homework("P", 300, 120, "9", 1);  // per sentence, last use below the stored time
  struct Case {
    const char* id;
    bool kill, fromLast;
    int base;
  };
  // Without fromLast the start is Use_time, or 0 with kill. Per sentence the larger of the two
  // stored times counts: 120 for S and 300 for P. With fromLast it is LastUseTime; where that is
  // 0, as for Z, the start falls back to 50 unless kill is set.
  const Case cases[] = {
      {"A", false, false, 300}, {"A", true, false, 0},  {"A", true, true, 200}, {"A", false, true, 200},
      {"S", false, false, 120}, {"S", true, false, 0},  {"P", false, false, 300},
      {"Z", false, true, 50},   {"Z", true, true, 0},   {"missing", false, false, 0},
  };
  win::ManualClock clock(7'000'000);
  win::SetClock(&clock);
  CHomeworkTime* keeper = &keeper_;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " kill=" << c.kill << " fromLast=" << c.fromLast);
    // One keeper serves all the cases, so each start must also replace the homework and the time
    // left by the case before.
    keeper->SetBegin(c.id, c.kill, c.fromLast);
    EXPECT_EQ(keeper->GetCostNow(c.id), c.base) << "right after the start";
    // The manual clock counts in milliseconds, so 9'000 adds 9 to a cost counted in seconds.
    clock.Advance(9'000);
    EXPECT_EQ(keeper->GetCostNow(c.id), c.base + 9);
    EXPECT_EQ(keeper->TimedHomework(), c.id);
  }
  keeper->SetBegin("A", false, false);
  EXPECT_EQ(keeper->TimedResource(), "res-A");
  // A homework without a row times the resource of the rows' active item.
  ResourceRow active;
  active.ID = "item1";
  active.ResID = "res-active";
  rows_.SetCurrentUserInfo(active);
  keeper->SetBegin("missing", false, false);
  EXPECT_EQ(keeper->TimedResource(), "res-active");
  keeper->SetBegin("A", false, false);
  EXPECT_GT(keeper->GetStartTime(), 0);
  // Another homework, "0" and "" answer 0.
  for (const char* other : {"S", "0", ""}) EXPECT_EQ(keeper->GetCostNow(other), 0) << other;
}

TEST_F(HomeworkTimeTest, EssayColumnsAreDistinctNonEmptyInEssayOrder) {
  const char* rows[][3] = {{"e1", "记叙文", "3"}, {"e2", "", "1"}, {"e3", "说明文", "2"},
                           {"e4", "记叙文", "4"}, {"e5", "议论文", "5"}};
  for (auto& r : rows) {
    ASSERT_EQ(Exec(Sql("insert into essay (EssayID, [Column], [Order]) values ('%s', '%s', %s)", r[0], r[1], r[2])),
              1);
  }
  // This row is inserted without the Sql pattern above, whose quotes would store the word null as
  // text instead of a real null.
  ASSERT_EQ(Exec("insert into essay (EssayID, [Column], [Order]) values ('e6', null, 0)"), 1);
  const std::vector<CString> columns = EssayTbl::GetColumns();
  // Six rows leave three names: the empty and the null column drop out although they have the
  // lowest orders, and 记叙文, stored with orders 3 and 4, appears once at its first place.
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0], "说明文");
  EXPECT_EQ(columns[1], "记叙文");
  EXPECT_EQ(columns[2], "议论文");
  Exec("delete from essay");
  EXPECT_TRUE(EssayTbl::GetColumns().empty());
}

}  // namespace
