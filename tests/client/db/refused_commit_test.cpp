// Batches of the table operations whose commit the database refuses: another connection on
// VEK.db (a second process) reads past the busy time-out. Each reports the failed change its
// callers know (-9999) and leaves the tables as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "client/db/paper_items.h"
#include "client/db/read_write_table.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/vek_global_db.h"
#include "client/db/word_struct_table.h"

namespace {

class RefusedCommitTest : public DbFixture {};

TEST_F(RefusedCommitTest, ARefusedBatchIsAFailedChangeAndLeavesItsTables) {
  ASSERT_EQ(Exec("insert into paper(PaperID, Publish_no) values(1, 'P1')"), 1);
  ASSERT_EQ(Exec("insert into item(ItemID, PaperID) values(1, 1)"), 1);
  ASSERT_EQ(Exec("insert into RW_Result(HomeworkID, CombID, QuesID, [Order], Input, Point) "
                 "values('H1', 'C1', 'Q1', '1', 'A', 1)"),
            1);
  RwResultRow answer;
  answer.CombID = "C1";
  answer.QuesID = "Q1";
  answer.Order = "1";
  answer.Input = "B";
  answer.Point = 5;
  WordStructRow unit;
  unit.ID = 7;
  SixFieldRow ppr;
  ppr.Text3 = "R1";
  struct Case {
    const char* what;
    std::function<int()> batch;
    int refused;  // the operation's result when the commit is refused
    const char* unchanged;
    std::string before;
  } cases[] = {
      {"paper removal", [] { return CTblOpr::deletePaper("P1"); }, CBaseOpr::kFailed,
       "select count(*) || '/' || (select count(*) from item) from paper"},
      {"answers", [&] { return CReadWriteTable::saveResults({answer}, false); }, CBaseOpr::kFailed,
       "select Input || Point from RW_Result"},
      {"word units", [&] { return CWordStructTable::saveRows({unit}); }, CBaseOpr::kFailed,
       "select count(*) from WordStruct"},
      {"paper resources", [&] { return CTblOpr::savePprRes({ppr}); }, CBaseOpr::kFailed,
       "select count(*) from PPRRes"},
  };
  for (Case& c : cases) c.before = Text(c.unchanged);
  VekGlobal::GetSqlite()->setBusyTimeout(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CppSQLite3DB reader;
    reader.open(CBaseOpr::GetDBPath().c_str());
    CppSQLite3Query reading = reader.execQuery("select * from paper");  // holds a shared lock
    ASSERT_FALSE(reading.eof());
    EXPECT_EQ(c.batch(), c.refused);
    reading.finalize();
    reader.close();
    EXPECT_EQ(Text(c.unchanged), c.before);
  }
  // Without the reader each batch goes through.
  EXPECT_EQ(CTblOpr::deletePaper("P1"), 0);
  EXPECT_EQ(Text("select count(*) from paper"), "0");
  EXPECT_EQ(CReadWriteTable::saveResults({answer}, false), 0);
  EXPECT_EQ(Text("select Input || Point from RW_Result"), "B5.0");
}

// A score row the database refuses (another process holds VEK.db exclusively) is a failed change,
// not a stored one; once the lock is gone the same save stores it.
TEST_F(RefusedCommitTest, ARefusedScoreRowIsAFailedChange) {
  ASSERT_EQ(Exec("insert into paper(PaperID, Publish_no) values(1, 'P1')"), 1);
  HistoryScoreRow row;
  row.PaperID = 1;
  row.SecID = 1;
  row.ItemID = 11;
  row.Score = 4;
  row.MaxScore = 5;
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  {
    ExclusiveHolder other;
    EXPECT_EQ(CTblOpr::saveItemScore(row, "Examine", false, homeworkTables_.load()), CBaseOpr::kFailed);
  }
  EXPECT_EQ(Text("select count(*) from historyscore"), "0");
  EXPECT_EQ(CTblOpr::saveItemScore(row, "Examine", false, homeworkTables_.load()), 0);
  EXPECT_EQ(Text("select Score from historyscore where ItemID = 11"), "4.0");
}

}  // namespace
