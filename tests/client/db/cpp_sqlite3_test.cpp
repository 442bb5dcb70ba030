/*
 * A thin C++ wrapper over SQLite is exercised directly, from error texts through formatting and
 * cursors to opening and closing. Failures surface as exceptions carrying a code and a message,
 * except for the transaction calls, which are seen here returning the code. An open cursor keeps
 * its connection from closing, so the order in which cursors end and the connection closes matters
 * throughout.
 */
#include "client/db/cpp_sqlite3.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/platform/win/testutil/scratch.h"

namespace {

class SqliteWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.open((dir_ + "\\t.db").c_str());
    db_.execDML("create table Paper(PaperID integer, Title text, Score real);");
  }
  // close throws while a cursor is open; swallowing that here keeps a test that already failed
  // from raising a second error.
  void TearDown() override {
    try {
      db_.close();
    } catch (...) {
    }
  }
  testutil::ScratchDir scratch_{"/tmp/vek-sqlite-XXXXXX"};
  std::string dir_ = scratch_.path();
  CppSQLite3DB db_;
};

TEST(SqliteErrorTest, CodeNamesAndMessages) {
  struct Case {
    int code;
    const char* name;
  };
  // Codes outside the table get a fallback name. 266 is an extended code, 256 + 10, and is not
  // reduced to its low byte 10.
  for (Case c : {Case{0, "SQLITE_OK"}, Case{19, "SQLITE_CONSTRAINT"}, Case{25, "SQLITE_RANGE"}, Case{26, "UNKNOWN_ERROR"},
                 Case{-1, "UNKNOWN_ERROR"}, Case{266, "UNKNOWN_ERROR"}, Case{100, "SQLITE_ROW"},
                 Case{101, "SQLITE_DONE"}, Case{1000, "CPPSQLITE_ERROR"}}) {
    EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(c.code), c.name) << c.code;
  }
  CppSQLite3Exception e(CPPSQLITE_ERROR, "Database not open", false);
  EXPECT_STREQ(e.errorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
  CppSQLite3Exception copy = e;
  EXPECT_STREQ(copy.errorMessage(), e.errorMessage());
  CppSQLite3DB closed;
  try {
    closed.execDML("select 1");
    // Reached if nothing was thrown; it records the failure and leaves the test.
    FAIL();
  } catch (const CppSQLite3Exception& ex) {
    EXPECT_EQ(ex.errorCode(), 1000);
  }
}

TEST_F(SqliteWrapperTest, QuotingFormatting) {
  CppSQLite3Buffer buf;
  // %Q adds the outer quotes and doubles the inner one, while a null pointer becomes the bare word
  // NULL, so the same format serves both.
  EXPECT_STREQ(buf.format("insert into Paper values(%d, %Q, %.2lf)", 1, "it's", 85.456),
               "insert into Paper values(1, 'it''s', 85.46)");
  EXPECT_STREQ(buf.format("%Q", static_cast<const char*>(nullptr)), "NULL");
  EXPECT_EQ(db_.execDML(buf.format("insert into Paper values(%d, %Q, %lf)", 1, "it's", 85.5)), 1);
  CppSQLite3Query q = db_.execQuery("select * from Paper");
  ASSERT_FALSE(q.eof());
  EXPECT_STREQ(q.getStringField("Title"), "it's");
}

TEST_F(SqliteWrapperTest, CursorReadsByExactNameWithNullValues) {
  db_.execDML("insert into Paper values(1, NULL, NULL); insert into Paper values(2, '12', 7.9);");
  CppSQLite3Query q = db_.execQuery("select * from Paper order by PaperID");
  ASSERT_FALSE(q.eof());
  // The second argument stands in for a NULL column, whatever type is read.
  EXPECT_STREQ(q.getStringField("Title", "none"), "none");
  EXPECT_EQ(q.getIntField("Score", -1), -1);
  EXPECT_DOUBLE_EQ(q.getFloatField("Score", 2.5), 2.5);
  EXPECT_THROW(q.getIntField("paperid"), CppSQLite3Exception);  // names are exact
  q.nextRow();
  // Values are converted on reading: the text '12' gives 12, and 7.9 is cut to 7 rather than
  // rounded.
  EXPECT_EQ(q.getIntField("Title"), 12);
  EXPECT_EQ(q.getIntField("Score"), 7);
  // The table has three columns, so index 9 is out of range.
  EXPECT_THROW(q.fieldValue(9), CppSQLite3Exception);
  q.nextRow();
  EXPECT_TRUE(q.eof());
  EXPECT_TRUE(db_.execQuery("select * from Paper where PaperID=99").eof());
  CppSQLite3Query empty;
  EXPECT_TRUE(empty.eof());
  // A cursor without a statement reports its end, but reading a field from it throws.
  EXPECT_THROW(empty.getIntField("PaperID"), CppSQLite3Exception);
}

TEST_F(SqliteWrapperTest, StatementsAndTransactions) {
  EXPECT_EQ(db_.execDML("update Paper set Title='x' where PaperID=5"), 0);
  // Both inserts run, yet the result is 1: it counts the changes of the last statement and not
  // their sum.
  EXPECT_EQ(db_.execDML("insert into Paper values(1,'a',0); insert into Paper values(2,'b',0);"), 1);
  CppSQLite3Query q = db_.execQuery("select count(*) from Paper; insert into Paper values(3,'c',0);");
  EXPECT_EQ(q.getIntField(0), 2);
  q.finalize();
  EXPECT_EQ(db_.execQuery("select count(*) from Paper").getIntField(0), 2);  // second statement never ran
  EXPECT_EQ(db_.beginTransaction(), 0);
  // The 1 is SQLite's general error code, since a transaction cannot begin inside another.
  EXPECT_EQ(db_.beginTransaction(), 1);  // nested begin reports, never throws
  EXPECT_EQ(db_.rollback(), 0);
  try {
    db_.execDML("insert into Nowhere values(1)");
    FAIL();
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), 1);
    EXPECT_NE(std::string(e.errorMessage()).find("SQLITE_ERROR[1]: no such table"), std::string::npos);
  }
}

TEST_F(SqliteWrapperTest, CloseWithOpenCursorThrowsAndConnectionStaysUsable) {
  db_.execDML("insert into Paper values(1,'a',0); insert into Paper values(2,'b',0);");
  {
    CppSQLite3Query q = db_.execQuery("select * from Paper");
    try {
      db_.close();
      FAIL();
    } catch (const CppSQLite3Exception& e) {
      EXPECT_STREQ(e.errorMessage(), "CPPSQLITE_ERROR[1000]: Unable to close database");
    }
    EXPECT_TRUE(db_.isOpen());
    // The move hands over the open statement with its current row. It ends with this block, which
    // is what lets the later close succeed.
    CppSQLite3Query moved = std::move(q);
    EXPECT_FALSE(moved.eof());
  }
  EXPECT_EQ(db_.execDML("insert into Paper values(3,'c',0)"), 1);
  EXPECT_NO_THROW(db_.close());
  EXPECT_FALSE(db_.isOpen());
}

TEST(SqliteOpenTest, FailedOpenHoldsNothingAndSucceedsOnceTheFolderExists) {
  testutil::ScratchDir scratch("/tmp/vek-sqlite-XXXXXX");
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  CppSQLite3DB db;
  // SQLite creates a missing file but not a missing folder. The same object must be able to open
  // again after this failure.
  EXPECT_THROW(db.open((dir + "/missing/VEK.db").c_str()), CppSQLite3Exception);
  EXPECT_FALSE(db.isOpen());
  std::filesystem::create_directory(dir + "/missing");
  EXPECT_NO_THROW(db.open((dir + "/missing/VEK.db").c_str()));
  EXPECT_TRUE(db.isOpen());
  db.close();
}

}  // namespace
