/*
 * Runs the builder against real SQLite files in a scratch folder and reads the results back
 * through separate read-only connections. The tests cover the shipped schema, the version rows
 * with the id arithmetic, schemas that fail at different stages, and a missing schema file. Tables
 * and Bytes give the two views of a result: which tables it has, and whether the file changed at
 * all.
 */
#include "tools/dbbuild/dbbuild.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"

namespace {

// The members' order matters: dir_ is initialized from scratch_, so scratch_ has to be declared
// first.
class DbBuildTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with paths such as "/VEK.db" at the
  // root.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // Returns an empty set both for a file that does not open and for one without tables. Read-only
  // mode keeps a missing file from being created by the look itself.
  static std::set<std::string> Tables(const std::string& path) {
    std::set<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "select name from sqlite_master where type='table'", -1, &stmt, nullptr);
      // The statement stays null when the prepare fails, and the loop is then skipped.
      while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        names.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return names;
  }
  // A missing file reads as an empty string, so a comparison with earlier contents also notices a
  // deleted file.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  testutil::ScratchDir scratch_{"/tmp/vek-dbbuild-XXXXXX"};
  std::string dir_ = scratch_.path();
};

TEST_F(DbBuildTest, BuildsTheShippedSchema) {
  std::string db = dir_ + "/VEK.db";
  std::string error;
  ASSERT_TRUE(dbbuild::BuildFromFile(VEK_SOURCE_DIR "/data/localdata/VEK.sql", db, &error)) << error;
  std::set<std::string> tables = Tables(db);
  EXPECT_TRUE(tables.count("RecDataForUpload"));
  EXPECT_TRUE(tables.count("homeworklist"));
  // Building again replaces the file rather than failing on existing tables.
  EXPECT_TRUE(dbbuild::BuildFromFile(VEK_SOURCE_DIR "/data/localdata/VEK.sql", db, &error)) << error;
}

TEST_F(DbBuildTest, VersionRowsHoldTheClientVersionAndItsUpdateId) {
  std::string db = dir_ + "/VEK.db";
  std::string error;
  // The id is passed by hand because the builder writes the name and the id as given and does not
  // derive one from the other.
  ASSERT_TRUE(dbbuild::BuildFromFile(VEK_SOURCE_DIR "/data/localdata/VEK.sql", db, &error, {"6.5.0", 60500})) << error;
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // The ordering makes the comparison below independent of the order of insertion.
  sqlite3_prepare_v2(h, "select Entry, Value from Config where Section='System' order by Entry", -1, &stmt, nullptr);
  std::vector<std::string> rows;
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "=" +
                   reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(h);
  EXPECT_EQ(rows, (std::vector<std::string>{"C_Version=6.5.0", "Update_Version=60500"}));

  struct Case {
    const char* name;
    int id;
  } cases[] = {{"6.5.0", 60500}, {"1.2.3", 10203}, {"0.0.1", 1}, {"6.5", -1}, {"6.5.0.1", -1}, {"6.100.0", -1}, {"v6.5.0", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(dbbuild::UpdateIdOf(c.name), c.id) << c.name;
}

// A schema that does not run names the cause and leaves the file that was there untouched.
TEST_F(DbBuildTest, BadSchemaKeepsTheExistingFile) {
  std::string db = dir_ + "/VEK.db";
  std::string error;
  ASSERT_TRUE(dbbuild::BuildFromText("create table A(x);", db, &error)) << error;
  std::string before = Bytes(db);

  // The cases stop at different points: the first two inside the transaction after B was created,
  // the next two in the text check before a temporary file exists, and the last after the commit,
  // at the table count.
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"create table B(x); create tabel C(y);", "syntax error"},
      {"create table B(x); create table B(y);", "already exists"},
      {"create table B(x", "ends inside a statement"},
      {"   \n", "empty"},
      {"select 1;", "creates no table"},
  };
  for (const Case& c : cases) {
    // Cleared so that a message from the previous case cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(dbbuild::BuildFromText(c.sql, db, &error)) << c.sql;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.sql << " -> " << error;
    EXPECT_EQ(Bytes(db), before) << c.sql;
  }
  EXPECT_EQ(Tables(db), std::set<std::string>{"A"});
  // Nothing but the database is left in the folder.
  EXPECT_EQ(std::system(("test $(ls -A " + dir_ + " | wc -l) -eq 1").c_str()), 0);
}

TEST_F(DbBuildTest, MissingSchemaFile) {
  std::string error;
  // The build stops at opening the schema, before the database path is used.
  EXPECT_FALSE(dbbuild::BuildFromFile(dir_ + "/none.sql", dir_ + "/VEK.db", &error));
  EXPECT_NE(error.find("cannot read the schema"), std::string::npos);
}

}  // namespace
