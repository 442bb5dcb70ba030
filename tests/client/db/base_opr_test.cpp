/*
 * The static database operations run here against a VEK.db in a scratch folder, and the log they
 * write is read back as evidence. Opening, retrying and refusing leave lines there that the return
 * values alone would not show. Connection, log and application folder are process-wide, so the
 * fixture sets them up afresh for each test and resets them afterwards.
 */
#include "client/db/base_opr.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/vek_global_db.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

class BaseOprTest : public ::testing::Test {
 protected:
  // The folders and both path settings have to be in place before the first execSql, because that
  // call opens the database and writes the opening line to the log.
  void SetUp() override {
    win::CreateDirectories(dir_ + "/localdata");
    win::CreateDirectories(dir_ + "/log");
    ResetLogForTest();
    SetLogFolder(dir_ + "/log");
    CBaseOpr::SetAppDirectoryForTest(dir_);
    VekGlobal::InitCore();
    CBaseOpr::execSql("create table Paper(PaperID integer primary key, Title text);"
                      "create table Item(ItemID integer, Title text);"
                      "create table Section(SecID integer, Title text);"
                      "create table User(Account text, Token text);");
  }
  // The connection is dropped while the folder setting still points at the scratch folder.
  void TearDown() override {
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    ResetLogForTest();
  }
  std::string Log() {
    return testutil::ReadText(win::ResolvePath(CurrentLogFilePath()));
  }
  // The search resumes one character after each hit, so overlapping hits count too.
  static int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
  }
  testutil::ScratchDir scratch_{"/tmp/vek-db-XXXXXX"};
  // Initialised from scratch_, so it has to be declared after it.
  std::string dir_ = scratch_.path();
};

TEST_F(BaseOprTest, OpensOnDemandOnceWithItsLine) {
  EXPECT_NE(Log().find("******Open database in DB execSql******"), std::string::npos);
  EXPECT_TRUE(win::PathExists(dir_ + "/localdata/VEK.db"));
  CBaseOpr::execSql("insert into Paper values(1, 'a')");
  EXPECT_EQ(Count(Log(), "******Open database"), 1);
}

TEST_F(BaseOprTest, FailureValuesAndRetryLines) {
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Paper"), 0);
  CBaseOpr::execSql("insert into Paper values(1, NULL)");
  EXPECT_EQ(CBaseOpr::getFirstFieldAsString("select Title from Paper"), "");
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select 85.5"), 85);

  // A statement that cannot be parsed is tried five times. Each failure logs the number of the
  // next attempt, so the lines run from retry=2 to retry=6. The final result, 0, looks the same as
  // a real count of zero.
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("selec nothing"), 0);
  std::string log = Log();
  EXPECT_EQ(Count(log, "ERR in DB getFirstFieldAsInt"), 5);
  EXPECT_EQ(Count(log, "Retry in DB, retry="), 5);
  EXPECT_NE(log.find("Retry in DB, retry=6"), std::string::npos);

  // A constraint violation costs one attempt of execSql.
  EXPECT_EQ(CBaseOpr::execSql("insert into Paper values(1, 'dup')"), CBaseOpr::kFailed);
  log = Log();
  EXPECT_EQ(Count(log, "ERR in DB execSql"), 1);
  EXPECT_NE(log.find("Retry in DB, retry=2"), std::string::npos);
  // Matching no row is a success with 0 rows changed.
  EXPECT_EQ(CBaseOpr::execSql("update Paper set Title='x' where PaperID=9"), 0);
  // A failed query yields a cursor already at its end, so a reading loop simply does not run.
  EXPECT_TRUE(CBaseOpr::execQuery("select * from Missing").eof());
}

TEST_F(BaseOprTest, SecretsNeverReachTheLog) {
  // Nope is no column of User, so the statement fails and is logged. The check for the error line
  // matters: without it, the missing token could just mean that nothing was logged.
  EXPECT_EQ(CBaseOpr::execSql("update User set Token='abc' where Nope=1"), CBaseOpr::kFailed);
  std::string log = Log();
  EXPECT_NE(log.find("ERR in DB execSql"), std::string::npos);
  EXPECT_EQ(log.find("abc"), std::string::npos);
}

TEST_F(BaseOprTest, NoConnectionObject) {
  VekGlobal::ResetDatabaseForTest();
  // GetSqlite creates the object again on demand: the operations still work.
  EXPECT_EQ(CBaseOpr::execSql("insert into Paper values(5, 'e')"), 1);
}

TEST_F(BaseOprTest, TransactionsBelongToTheirThread) {
  CBaseOpr::beginTrans();
  CBaseOpr::execSql("insert into Paper values(1, 'A')");
  std::thread other([] {
    // Waits for the first thread's transaction to end, then writes outside it.
    CBaseOpr::execSql("insert into Item values(1, 'B')");
    CBaseOpr::execSql("insert into Section values(1, 'B')");
  });
  // Gives the second thread time to reach its insert while the transaction is open. Had its rows
  // joined that transaction, the rollback would remove them and the counts below would be 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CBaseOpr::rollbackTrans();
  other.join();
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Paper"), 0);
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Item"), 1);
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Section"), 1);

  // Nested levels on one thread: the outermost commit ends the transaction.
  CBaseOpr::beginTrans();
  CBaseOpr::beginTrans();
  CBaseOpr::execSql("insert into Paper values(2, 'n')");
  // The inner commit also returns true, although the transaction stays open until the next one.
  EXPECT_TRUE(CBaseOpr::commitTrans());
  EXPECT_TRUE(CBaseOpr::commitTrans());
  EXPECT_FALSE(CBaseOpr::commitTrans());  // none open: nothing committed, quietly
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Paper"), 1);
  EXPECT_EQ(Log().find("ERR in DB commitTrans"), std::string::npos);
}

// A commit the database refuses is reported as such and leaves nothing of its changes: another
// connection (a second process on VEK.db) reads past the busy time-out, or SQLite has already
// ended the transaction itself (as it does after some I/O errors and a full disk). The refusal
// is not retried and announces no retry; the connection then commits again.
TEST_F(BaseOprTest, ARefusedCommitIsReportedAndLeavesNothing) {
  CBaseOpr::execSql("insert into Paper values(1, 'kept')");
  // Keeps the wait for the blocked commit short.
  VekGlobal::GetSqlite()->setBusyTimeout(200);
  const std::string before = Log();
  {
    CppSQLite3DB reader;
    reader.open(CBaseOpr::GetDBPath().c_str());
    // The unfinished cursor lets the writer insert but blocks the commit, which needs the file to
    // itself.
    CppSQLite3Query reading = reader.execQuery("select * from Paper");  // holds a shared lock
    ASSERT_FALSE(reading.eof());
    CBaseOpr::beginTrans();
    EXPECT_EQ(CBaseOpr::execSql("insert into Paper values(2, 'lost')"), 1);
    EXPECT_FALSE(CBaseOpr::commitTrans());
    // The cursor goes first, as closing a connection with an open one throws.
    reading.finalize();
    reader.close();
  }
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Paper"), 1);

  CBaseOpr::beginTrans();
  EXPECT_EQ(CBaseOpr::execSql("insert into Paper values(3, 'lost too')"), 1);
  // Ends the transaction directly in SQLite, so the wrapper still counts a level open that the
  // database no longer has.
  ASSERT_EQ(sqlite3_exec(VekGlobal::GetSqlite()->handle(), "rollback;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(CBaseOpr::commitTrans());
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Paper"), 1);

  const std::string log = Log().substr(before.size());
  EXPECT_EQ(Count(log, "ERR in DB commitTrans"), 2) << log;
  EXPECT_EQ(Count(log, "Retry in DB"), 0) << log;

  CBaseOpr::beginTrans();
  EXPECT_EQ(CBaseOpr::execSql("insert into Paper values(4, 'stored')"), 1);
  EXPECT_TRUE(CBaseOpr::commitTrans());
  // Rows 2 and 3 are gone, and row 4 shows that the failed commits left no level behind.
  EXPECT_EQ(CBaseOpr::getFirstFieldAsString("select group_concat(Title) from Paper"), "kept,stored");
}

TEST_F(BaseOprTest, TwoThreadsOpeningAtOnceOpenOnce) {
  // Leaves no connection, so both threads find the database closed and compete to open it.
  VekGlobal::ResetDatabaseForTest();
  std::thread a([] { CBaseOpr::execSql("insert into Item values(2, 'a')"); });
  std::thread b([] { CBaseOpr::execSql("insert into Item values(3, 'b')"); });
  a.join();
  b.join();
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from Item"), 2);
  EXPECT_EQ(Count(Log(), "******Open database"), 2);  // once at set-up, once after the reset
}

}  // namespace
