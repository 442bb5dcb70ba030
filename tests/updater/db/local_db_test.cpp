// The updater's database steps on a copy of the shipped database: the installed update id and
// Config entries, the staged copy (also of a database left with a hot journal), its version
// rows and the upgrade scripts.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "updater/db/local_db.h"
#include "updater/infra/work_dirs.h"

namespace fs = std::filesystem;
using namespace vekupdate;

namespace {

// Runs one query and returns its rows as text, columns joined with "|" and SQL NULL shown as
// "NULL", so two columns read like "C_Version|6.6.0". The database is opened read-only, so looking
// at a missing file does not create it and gives no rows. A statement that does not compile gives
// one "error: ..." row, which tells a missing table from an empty result.
std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
  }
  // Closed on a failed open as well: SQLite normally hands back a handle even then, and it has to
  // be released.
  sqlite3_close(db);
  return rows;
}

// Unlike Rows, this opens for writing and would create a missing file. The ASSERT leaves only this
// helper, not the calling test, so the caller goes on after a failed open.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class LocalDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app folder is a process-wide setting that the functions under test take their paths
    // from, so it is set before they are called and cleared again in TearDown.
    SetAppDir(app_.path());
    fs::create_directories(app_ / "localdata");
    fs::copy_file(VEK_STAGED_DB, installed_);
  }
  void TearDown() override { SetAppDir(""); }

  testutil::ScratchDir app_{"/tmp/up1_db_XXXXXX"};
  // Built from app_, as is script_, so both must stay declared after it: members are initialised
  // in declaration order.
  std::string installed_ = app_ / "localdata/VEK.db";
  std::string script_ = app_ / "VEK.db.sql";
};

}  // namespace

TEST_F(LocalDbTest, TheShippedDatabaseCarriesItsVersionRows) {
  EXPECT_EQ(Rows(installed_, "select Value from Config where Section='System' and Entry='C_Version'"),
            std::vector<std::string>{"6.5.0"});
  EXPECT_EQ(ReadUpdateVersion(), 60500) << "so an installed client has an id to ask about";
}

TEST_F(LocalDbTest, UpdateVersionIsTheLastRowAndZeroWithoutADatabase) {
  Exec(installed_, "delete from Config where Entry='Update_Version';"
                   "insert into Config values ('System','Update_Version','118','');"
                   "insert into Config values ('Other','Update_Version','121','');");
  // The later row wins although its Section is 'Other': the id is looked up by Entry alone, so 121
  // is read and not the 118 of 'System'.
  EXPECT_EQ(ReadUpdateVersion(), 121);
  fs::remove(installed_);
  EXPECT_EQ(ReadUpdateVersion(), 0);
  EXPECT_FALSE(fs::exists(installed_)) << "nothing is created";
}

TEST_F(LocalDbTest, ConfigEntriesAreReplacedWithBoundValues) {
  ASSERT_TRUE(WriteConfigEntry("UpdatePop", "Skip", "0"));
  ASSERT_TRUE(WriteConfigEntry("UpdatePop", "Skip", "1"));
  EXPECT_EQ(Rows(installed_, "select Value from Config where Section='UpdatePop' and Entry='Skip'"),
            std::vector<std::string>{"1"}) << "written twice, one row";
  // Pasted into the SQL text, the quote would end the literal and the rest would run as a
  // statement. The section name carries a quote too, so names and values both have to be bound.
  const std::string quoted = "it's'); drop table Config; --";
  ASSERT_TRUE(WriteConfigEntry("Odd'Section", "Entry", quoted));
  std::string value;
  ASSERT_TRUE(ReadConfigEntry("Odd'Section", "Entry", &value));
  EXPECT_EQ(value, quoted);
  // value still holds the quoted text of the read before, so the empty result below shows that a
  // lookup without a row clears it.
  ASSERT_TRUE(ReadConfigEntry("No", "Such", &value));
  EXPECT_EQ(value, "") << "no row: true with an empty value";
  fs::remove(installed_);
  EXPECT_FALSE(ReadConfigEntry("UpdatePop", "Skip", &value));
  EXPECT_FALSE(WriteConfigEntry("UpdatePop", "Skip", "1"));
  EXPECT_FALSE(fs::exists(installed_));
}

TEST_F(LocalDbTest, SkipIsSetOnlyByExactlyOne) {
  struct Case {
    const char* stored;
    bool set;
  } cases[] = {{"1", true}, {"01", false}, {" 1", false}, {"true", false}, {"", false}, {"1 ", false}};
  // The stored text is compared as it is and not converted: "01" and " 1" would both become 1 as
  // numbers, yet neither counts as set.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteConfigEntry("UpdatePop", "Skip", c.stored));
    EXPECT_EQ(IsSkipSet(), c.set) << "'" << c.stored << "'";
  }
  Exec(installed_, "delete from Config where Section='UpdatePop'");
  EXPECT_FALSE(IsSkipSet()) << "no row";
  fs::remove(installed_);
  EXPECT_FALSE(IsSkipSet()) << "no database";
}

TEST_F(LocalDbTest, StagedCopyGetsTheNewVersionsAndTheInstalledOneStaysAsItWas) {
  ASSERT_TRUE(StageLocalDb());
  ASSERT_TRUE(fs::exists(StagedDbPath()));
  EXPECT_EQ(StagedDbPath(), app_ / "Temp/update/bin/localdata/VEK.db");
  ASSERT_TRUE(WriteStagedVersions(60600, "6.6.0"));
  EXPECT_EQ(Rows(StagedDbPath(), "select Entry, Value from Config where Section='System' order by Entry"),
            (std::vector<std::string>{"C_Version|6.6.0", "Update_Version|60600"}));
  EXPECT_EQ(ReadUpdateVersion(), 60500) << "the installed database is not touched";

  // The first copy was changed to 60600. Reading 60500 from the new one shows that staging starts
  // again from the installed database and does not keep earlier edits.
  ASSERT_TRUE(StageLocalDb()) << "an earlier staged copy is replaced";
  EXPECT_EQ(Rows(StagedDbPath(), "select Value from Config where Entry='Update_Version'"), std::vector<std::string>{"60500"});

  fs::remove(installed_);
  std::string error;
  EXPECT_FALSE(StageLocalDb(&error));
  EXPECT_EQ(error, "数据库文件不存在");
  EXPECT_FALSE(fs::exists(StagedDbPath())) << "the old staged copy went first";
  EXPECT_FALSE(WriteStagedVersions(1, "x"));
}

TEST_F(LocalDbTest, StagedCopyOfADatabaseWithAHotJournalIsItsCommittedState) {
  // A client killed inside a transaction whose pages already reached the file: the file alone is
  // the half-done state, its "-journal" holds the pages to restore.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(installed_.c_str(), &db) != SQLITE_OK) _exit(2);
    // The DELETE mode gives a rollback journal beside the file. With a cache of one page, about
    // 1.2 MB of random rows (3000 times 400 bytes) cannot stay in memory, so changed pages are
    // written to the database before any commit.
    const char* sql =
        "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN;"
        "update Config set Value='99999' where Entry='Update_Version';"
        "create table Filler(x);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<3000)"
        " insert into Filler select randomblob(400) from n;";
    // _exit also skips the destructors and exit handlers inherited from the test process, which
    // could otherwise remove the scratch folder the parent still uses.
    _exit(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 3);  // no commit, no close
  }
  int status = 0;
  // The journal becomes hot once its writer is gone: the child's file locks end with it, and the
  // next connection may then roll the transaction back.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(installed_ + "-journal")) << "the fixture leaves a hot journal";

  // What a plain copy of the file would stage.
  fs::copy_file(installed_, app_ / "raw.db");
  // The copy has no "raw.db-journal" beside it, so SQLite has nothing to roll back with. The query
  // may give 99999 or an error row, hence the check for anything but 60500.
  EXPECT_NE(Rows(app_ / "raw.db", "select Value from Config where Entry='Update_Version'"),
            std::vector<std::string>{"60500"}) << "the file alone is not the committed state";

  // Staging has to go through the journal: the id is 60500 again, and the Filler table made in the
  // unfinished transaction is gone.
  ASSERT_TRUE(StageLocalDb());
  EXPECT_EQ(Rows(StagedDbPath(), "select Value from Config where Entry='Update_Version'"), std::vector<std::string>{"60500"});
  EXPECT_EQ(Rows(StagedDbPath(), "select count(*) from sqlite_master where name='Filler'"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(StagedDbPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(LocalDbTest, ScriptsRunStatementByStatement) {
  const std::string db = app_ / "staged.db";
  struct Case {
    const char* name;
    const char* script;
    int code;
    const char* check;             // a query on the database afterwards
    std::vector<std::string> rows;
  } cases[] = {
      {"tail without its ';' is not run", "create table T(x);\ninsert into T values (1);\ninsert into T values (2)", 0,
       "select x from T", {"1"}},
      {"second of three fails", "create table U(x);\ninsert into Missing values (1);\ninsert into U values (3);", SQLITE_ERROR,
       "select count(*) from U", {"0"}},
      {"';' inside a literal and a trigger body",
       "create table V(x text);\ncreate table Log(y text);\n"
       "create trigger VLog after insert on V begin insert into Log values ('a;b'); insert into Log values (new.x); end;\n"
       "insert into V values ('c;d');\n",
       0, "select y from Log order by rowid", {"a;b", "c;d"}},
      {"comments and blank lines", "-- upgrade; for 6.6\ncreate table W(x);\n\n/* ; */ insert into W values (5);\n\n", 0,
       "select x from W", {"5"}},
      {"a NUL ends a statement", "create table X(x);\ninsert into X values (7)\0", 0, "select x from X", {"7"}},
      {"a transaction the script leaves open is not a success",
       "create table Y(x);\nbegin;\ninsert into Y values (8);\ncommit", SQLITE_ERROR, "select count(*) from Y", {"0"}},
      {"a transaction the script ends", "create table Z(x);\nbegin;\ninsert into Z values (9);\ncommit;", 0,
       "select x from Z", {"9"}},
  };
  // Each script runs on a database that does not exist yet, so no table of an earlier case can
  // satisfy the check query.
  for (const Case& c : cases) {
    fs::remove(db);
    std::string text(c.script, c.script + std::char_traits<char>::length(c.script));
    // length() stops at the first NUL, so the one in the case's literal is lost when text is built
    // and has to be added again here.
    if (std::string(c.name) == "a NUL ends a statement") text.push_back('\0');
    testutil::WriteText(script_, text);
    // A failure stops the script but does not undo what ran before it: in the second case U exists
    // and is empty. In the case with Y the final "commit" lacks its ';' and is not run, so the
    // insert is lost with the open transaction and the result is an error.
    EXPECT_EQ(ExecSqlScript(db, script_), c.code) << c.name;
    EXPECT_EQ(Rows(db, c.check), c.rows) << c.name;
  }
  // A script that cannot be read has its own code, distinct from the SQLITE_ERROR of a failing
  // statement.
  EXPECT_EQ(ExecSqlScript(db, app_ / "missing.sql"), 16);

  std::vector<std::string> statements;
  testutil::WriteText(script_, "create table A(x);insert into A values ('1;2');");
  ASSERT_TRUE(ReadSqlStatements(script_, &statements));
  // Two statements on one line are split after the ';' that ends them, which each keeps; the ';'
  // in '1;2' splits nothing.
  EXPECT_EQ(statements, (std::vector<std::string>{"create table A(x);", "insert into A values ('1;2');"}));
  EXPECT_FALSE(ReadSqlStatements(app_ / "missing.sql", &statements));
}
