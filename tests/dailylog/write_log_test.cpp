// The host's log: the five writes of an entry, the file named by the first entry's date and
// changed only past its size limit, a missing folder, an over-long name, and the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dailylog/write_log.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

class WriteLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    SetDay(5);
    daily_log::SetLogFolder(folder_);
    daily_log::ResetLogForTest();
  }
  void TearDown() override {
    daily_log::SetLogFolder("");
    daily_log::SetLogClockForTest(nullptr);
    daily_log::ResetLogForTest();
  }
  void SetDay(int day) {
    daily_log::SetLogClockForTest([day] {
      std::tm tm{};
      tm.tm_year = 124;
      tm.tm_mon = 2;
      tm.tm_mday = day;
      tm.tm_hour = 6;
      tm.tm_min = 7;
      tm.tm_sec = 8;
      return tm;
    });
  }
  std::string File(int day) const { return testutil::ReadText(folder_ + "/log_202403" + (day < 10 ? "0" : "") + std::to_string(day) + ".log"); }

  testutil::ScratchDir dir_{"/tmp/vek-evalhost-log-XXXXXX"};
  const std::string folder_ = dir_.path() + "/Log/VERar";
};

TEST_F(WriteLogTest, AnEntryIsTimeLevelPlaceMessageAndLineEnd) {
  daily_log::LogEntry(daily_log::LogLevel::Terse, "eval_host_dlg.cpp", 42, "Task: %s Has been Canceled by Caller", "7");
  daily_log::LogEntry(daily_log::LogLevel::Error, "task_execute.cpp", 9, "TaskExecute ThreadTerminated=true, ErrorCode = %d ", -1);
  EXPECT_EQ(File(5),
            "2024-03-05 06:07:08  [DBG_TERSE] FILE:eval_host_dlg.cpp\t\tLINE:42\t\tTask: 7 Has been Canceled by Caller\n"
            "2024-03-05 06:07:08  [DBG_ERROR] FILE:task_execute.cpp\t\tLINE:9\t\tTaskExecute ThreadTerminated=true, "
            "ErrorCode = -1 \n");
}

TEST_F(WriteLogTest, TheFileKeepsItsDateUntilItIsPastItsSize) {
  daily_log::WriteLog("first\n");
  SetDay(6);
  daily_log::WriteLog("small file, same name\n");
  EXPECT_EQ(File(5), "first\nsmall file, same name\n");
  daily_log::WriteLog("%s", std::string(524288, 'x').c_str());
  EXPECT_GT(File(5).size(), 524288u);
  // Past the size the name is taken from the date of that moment: the next day's file.
  daily_log::WriteLog("next day\n");
  EXPECT_EQ(File(6), "next day\n");
  // A file past its size on the same date keeps taking entries.
  daily_log::ResetLogForTest();
  SetDay(5);
  daily_log::WriteLog("still day five\n");
  const std::string five = File(5);
  EXPECT_EQ(five.substr(five.size() - 15), "still day five\n");
  EXPECT_EQ(File(6), "next day\n");
}

TEST_F(WriteLogTest, NoFolderNoLog) {
  const std::string missing = dir_.path() + "/nowhere";
  daily_log::SetLogFolder(missing);
  daily_log::WriteLog("lost\n");
  EXPECT_FALSE(fs::exists(missing));
  daily_log::SetLogFolder("");
  daily_log::WriteLog("lost\n");
  // A name longer than 259 characters is not written.
  const std::string deep = folder_ + "/" + std::string(250, 'd');
  fs::create_directories(deep);
  daily_log::SetLogFolder(deep);
  daily_log::WriteLog("lost\n");
  EXPECT_TRUE(fs::is_empty(deep));
  EXPECT_EQ(File(5), "");
}

TEST(Console, LinesGoToStandardOutputOnlyWhileShown) {
  testing::internal::CaptureStdout();
  daily_log::ConsolePrint("hidden %d\n", 1);
  daily_log::SetConsoleShown(true);
  daily_log::ConsolePrint("%s = %d\n", "TaskExecute _access raise exception", -1404);
  daily_log::SetConsoleShown(false);
  daily_log::ConsolePrint("hidden %d\n", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TaskExecute _access raise exception = -1404\n");
}

}  // namespace
