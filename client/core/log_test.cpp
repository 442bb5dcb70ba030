/*
 * Exercises the log through the files it writes: the layout of an entry, the threshold, concurrent
 * writers, the change of file by date and size, and entries that are dropped. The log's state is
 * process-wide, so the fixture resets it before and after a test, and a test that reads entries
 * back first points the log at a scratch folder. The masking of secrets is checked on plain
 * strings. The last test lets a child process exit while a thread is still logging, then reads the
 * child's files from the parent.
 */
#include "client/core/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "client/core/vek_global.h"
#include "platform/win/file.h"
#include "platform/win/testutil/scratch.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLogForTest();
  }
  void TearDown() override {
    ResetLogForTest();
    // The reset covers path, folder and threshold but not the clock; a pinned date would otherwise
    // reach later tests.
    SetLogDateSourceForTest(nullptr);
  }
  // With no entry written yet the path is empty and the result is "", which the test of dropped
  // entries relies on. ResolvePath turns the log's backslash path into one the file system can
  // open.
  std::string ReadLog() {
    return testutil::ReadText(CurrentLogFilePath().empty() ? std::string() : win::ResolvePath(CurrentLogFilePath()));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-log-XXXXXX"};
  // Must stay declared after scratch_, whose path it copies during construction.
  std::string dir_ = scratch_.path();
};

TEST_F(LogTest, LineHasTimeLevelSourceAndCrLf) {
  SetLogFolder(dir_ + "\\Log\\AppLog");
  // The same folder as above, written with slashes. The log does not create a missing folder, so
  // the test has to.
  win::CreateDirectories(dir_ + "/Log/AppLog");
  WriteAppLog("03-15 08:02:11:045 ", " [INFO] ", "client/x.cpp[32]\t", "value=%d %s", 7, "100%");
  EXPECT_EQ(ReadLog(), "03-15 08:02:11:045  [INFO] client/x.cpp[32]\tvalue=7 100%\r\n");

  VEK_LOG(LOG_WARNING, "from %s", "macro");
  std::string log = ReadLog();
  // Two spaces precede the level: the time text ends with one and the level text begins with one.
  // The pattern is searched for, not matched whole, because the file already holds the first
  // entry.
  std::regex line(R"(\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d  \[WARNING\] client/core/log_test\.cpp\[\d+\]\tfrom macro\r\n$)");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  EXPECT_TRUE(std::regex_search(CurrentLogFilePath(), std::regex(R"(\\log_\d{8}\.log$)")));
}

TEST_F(LogTest, ThresholdOnlyRises) {
  SetLogFolder(dir_);
  struct Case {
    int configured;
    bool debugWritten;
    bool infoWritten;
    bool warningWritten;
  };
  // -1 stands for no SetLogLevel call, which leaves DEBUG (1). 0 lies below that and changes
  // nothing, so both rows expect the same; 3 hides debug and info.
  for (Case c : {Case{-1, true, true, true}, Case{0, true, true, true}, Case{3, false, false, true}}) {
    ResetLogForTest();
    SetLogFolder(dir_);
    // The rounds share one day's file, so entries left from the round before would be found again.
    std::system(("rm -f " + dir_ + "/*.log").c_str());
    if (c.configured >= 0) SetLogLevel(c.configured);
    VEK_LOG(LOG_VERBOSE, "verbose");
    VEK_LOG(LOG_DEBUG, "debug");
    VEK_LOG(LOG_INFO, "info");
    VEK_LOG(LOG_WARNING, "warning");
    std::string log = ReadLog();
    EXPECT_EQ(log.find("verbose"), std::string::npos);
    EXPECT_EQ(log.find("\tdebug") != std::string::npos, c.debugWritten) << c.configured;
    EXPECT_EQ(log.find("\tinfo") != std::string::npos, c.infoWritten) << c.configured;
    EXPECT_EQ(log.find("\twarning") != std::string::npos, c.warningWritten) << c.configured;
  }
  // The last round left the threshold at 3: 4 raises it, 2 is then ignored.
  SetLogLevel(4);
  SetLogLevel(2);
  EXPECT_EQ(GetLogLevel(), 4);
}

TEST_F(LogTest, LinesOfManyThreadsNeverMix) {
  SetLogFolder(dir_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) VEK_LOG(LOG_INFO, "thread=%d line=%d end", t, i);
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream in(ReadLog());
  std::string l;
  int lines = 0;
  // Two entries run together would fail this shape or lower the count of 8 x 1000 lines. The "\r"
  // is still there because getline strips just the "\n".
  std::regex shape(R"(^.* \[INFO\] .*\tthread=\d line=\d+ end\r$)");
  while (std::getline(in, l)) {
    ++lines;
    ASSERT_TRUE(std::regex_match(l, shape)) << l;
  }
  EXPECT_EQ(lines, 8000);
}

long long Day1() { return 1710489600; }  // 2024-03-15 08:00 UTC
long long Day2() { return 1710576000; }  // one day later

TEST_F(LogTest, RollsToNewDateOnlyPastHalfMegabyte) {
  // The file name carries a calendar date, so the zone is pinned: more than eight hours behind
  // UTC, Day1 would still be 14 March.
  setenv("TZ", "UTC", 1);
  tzset();
  SetLogFolder(dir_);
  SetLogDateSourceForTest(&Day1);
  VEK_LOG(LOG_INFO, "first");
  std::string first = CurrentLogFilePath();
  EXPECT_NE(first.find("log_20240315.log"), std::string::npos);
  SetLogDateSourceForTest(&Day2);
  VEK_LOG(LOG_INFO, "still the first file");
  EXPECT_EQ(CurrentLogFilePath(), first);
  // Grow the file past 512 KiB: the next entry moves to the new date's file.
  {
    std::ofstream out(win::ResolvePath(first), std::ios::app | std::ios::binary);
    // 512 KiB is 524288 bytes, so this text passes the limit by itself, whatever the two entries
    // before it take up.
    out << std::string(524289, 'x');
  }
  VEK_LOG(LOG_INFO, "second");
  EXPECT_NE(CurrentLogFilePath().find("log_20240316.log"), std::string::npos);
  EXPECT_NE(ReadLog().find("second"), std::string::npos);
}

TEST_F(LogTest, MissingFolderOrNoFolderDropsSilently) {
  VEK_LOG(LOG_INFO, "before any folder");
  EXPECT_EQ(ReadLog(), "");
  SetLogFolder(dir_ + "/does/not/exist");
  VEK_LOG(LOG_INFO, "dropped");
  EXPECT_FALSE(win::PathExists(dir_ + "/does"));
}

TEST(RedactSecretsTest, HidesSecretValues) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The bare number 1234 comes back as a quoted "***", which keeps the masked JSON well formed.
  const Case cases[] = {
      {R"({"token":"abc123","name":"x"})", R"({"token":"***","name":"x"})"},
      {R"({"Password" : "p w", "code": 1234})", R"({"Password" : "***", "code": "***"})"},
      {"https://h/p?a=1&TOKEN=zz&sign=ff00&b=2&old_pwd=q", "https://h/p?a=1&TOKEN=***&sign=***&b=2&old_pwd=***"},
      {"update User set Token='abc' where Account='me'", "update User set Token='***' where Account='***'"},
      {"select * from Paper where PubNo='1'", "select * from Paper where PubNo='1'"},
  };
  EXPECT_EQ(RedactSecrets(cases[0].in), cases[0].out);
  EXPECT_EQ(RedactSecrets(cases[1].in), cases[1].out);
  EXPECT_EQ(RedactSecrets(cases[2].in), cases[2].out);
  // 'me' is hidden although Account is no secret name, because the statement names Token and User.
  // The Paper statement names neither and keeps its literal.
  EXPECT_EQ(RedactSql(cases[3].in), cases[3].out);
  EXPECT_EQ(RedactSql(cases[4].in), cases[4].out);
  // Names with a prefix hide their values too; names that only contain a word do not.
  EXPECT_EQ(RedactSecrets(R"({"old_password":"o p","suc_user_token":7,"barcode":"b","new_phone":"1"})"),
            R"({"old_password":"***","suc_user_token":"***","barcode":"b","new_phone":"1"})");
}

}  // namespace

namespace {
TEST_F(LogTest, ConfigIniRaisesTheThreshold) {
  struct Case {
    const char* value;  // nullptr: no config.ini
    int threshold;
  };
  for (Case c : {Case{nullptr, 1}, Case{"3", 3}, Case{"0", 1}, Case{"abc", 1}}) {
    // Without the reset the 3 of the second case would persist, and the cases after it could not
    // show 1.
    ResetLogForTest();
    std::string ini = dir_ + "/config.ini";
    std::remove(ini.c_str());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadLogLevel reads it.
    if (c.value != nullptr) std::ofstream(ini) << "[System]\nLogLevel=" << c.value << "\n";
    VekGlobal::LoadLogLevel(ini);
    EXPECT_EQ(GetLogLevel(), c.threshold) << (c.value ? c.value : "none");
  }
}
}  // namespace

namespace {

// Counts the entries a logging thread has made; the object below keeps the exit handlers busy
// until that thread has logged some more, so its entries meet the log's end of life.
std::atomic<int> g_entriesAtExit{0};
// Set just in the exiting child; elsewhere the destructor below returns at once.
std::atomic<bool> g_waitAtExit{false};
struct WaitForLateEntries {
  ~WaitForLateEntries() {
    if (!g_waitAtExit.load()) return;
    // With 10 entries counted the target is 210. The 2000 sleeps of 1 ms bound the wait should the
    // thread stop logging.
    const int target = g_entriesAtExit.load() + 200;
    for (int i = 0; i < 2000 && g_entriesAtExit.load() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
} g_waitForLateEntries;

// A worker may still be writing entries while the process runs its exit handlers: the end of the
// process must not take the log's state away under it.
TEST(LogExitTest, EntriesWhileTheProcessEndsAreSafe) {
  // The child runs this body again in a fresh process (a forked child would inherit the exit
  // handlers of the pool other tests started, whose threads it does not have), so the folder is
  // handed to it through the environment.
  constexpr char kHandedFolder[] = "VEK_LOG_EXIT_TEST_DIR";
  // The style is a process-wide flag, so it is put back after the child has ended.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testutil::ScratchDir> scratch;
  std::string base;
  // Set when this is the child, which must log into the folder the parent reads afterwards.
  if (const char* handed = std::getenv(kHandedFolder)) {
    base = handed;
  } else {
    scratch.emplace("/tmp/vek-log-exit-XXXXXX");
    base = scratch->path();
    ::setenv(kHandedFolder, base.c_str(), 1);
  }
  const std::string folder = base + "/a folder name longer than any short string";
  win::CreateDirectories(folder);
  EXPECT_EXIT(
      {
        SetLogFolder(folder);
        std::thread([] {
          // Never returns; std::exit ends the process with this thread still running.
          for (;;) {
            VEK_LOG(LOG_INFO, "late entry %d", g_entriesAtExit.load());
            ++g_entriesAtExit;
          }
        }).detach();
        while (g_entriesAtExit.load() < 10) std::this_thread::yield();
        g_waitAtExit = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  ::unsetenv(kHandedFolder);
  std::string log;
  // The child's file path is unknown in the parent, so whatever the folder holds is read.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) log += testutil::ReadText(entry.path());
  EXPECT_NE(log.find("late entry"), std::string::npos);
}

}  // namespace
