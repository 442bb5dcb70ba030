#pragma once
// Test fixture of the table classes: a temporary program folder whose localdata/VEK.db is a copy
// of the database the build made from the shipped schema, its own log folder and secret key
// folder, and process-wide state put back afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/cpp_sqlite3.h"
#include "client/db/vek_global_db.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

// Another connection on VEK.db (as a second process has it) holding an exclusive transaction
// for its lifetime: every statement of the program's connection is refused once its busy
// time-out passes (the caller shortens it).
class ExclusiveHolder {
 public:
  ExclusiveHolder() {
    db_.open(CBaseOpr::GetDBPath().c_str());
    db_.execDML("begin exclusive");
  }
  ~ExclusiveHolder() {
    db_.execDML("rollback");
    db_.close();
  }
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

 private:
  CppSQLite3DB db_;
};

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("/tmp/vek-dbt-XXXXXX");
    dir_ = scratch_->path();
    ASSERT_FALSE(dir_.empty()) << "no temporary folder";
    win::CreateDirectories(dir_ + "/localdata");
    win::CreateDirectories(dir_ + "/log");
    std::string bytes;
    ASSERT_TRUE(win::ReadFileBytes(VEK_STAGED_DB, &bytes)) << "the build makes " VEK_STAGED_DB;
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/localdata/VEK.db", bytes));
    ResetLogForTest();
    SetLogFolder(dir_ + "/log");
    secret::SetKeyFolder(dir_ + "/keys");
    CBaseOpr::SetAppDirectoryForTest(dir_);
    AppPaths::SetAppDirectoryForTest(dir_.c_str());
    VekGlobal::InitCore();
  }
  void TearDown() override {
    VekGlobal::ResetDatabaseForTest();
    CBaseOpr::SetAppDirectoryForTest("");
    AppPaths::SetAppDirectoryForTest("");
    secret::SetKeyFolder("");
    ResetLogForTest();
    scratch_.reset();
  }

  std::string Log() const { return testutil::ReadText(win::ResolvePath(CurrentLogFilePath())); }
  static int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
  }
  static int Int(const std::string& sql) { return CBaseOpr::getFirstFieldAsInt(sql.c_str()); }
  static std::string Text(const std::string& sql) { return CBaseOpr::getFirstFieldAsString(sql.c_str()); }
  static int Exec(const std::string& sql) { return CBaseOpr::execSql(sql.c_str()); }

  std::string dir_;
  // The test's switch of the homework's score tables (the run's RunState::homeworkScoreTables).
  std::atomic<bool> homeworkTables_{false};

 private:
  std::optional<testutil::ScratchDir> scratch_;
};
