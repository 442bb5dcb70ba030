/*
 * Checks time formatting, parsing and clock conversions under a fixed time zone, then the search
 * of the crash journal for the newest matching record. The fixture sets the zone, log folder and
 * journal path before each test, since the tested functions take none of them as arguments, and
 * restores the zone afterwards. Parse failures are observed by reading the log file back. The
 * journal tests append records first and then let FindLastAppCrash search the same file.
 */
#include "client/core/time_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/log.h"
#include "platform/dbghelp/crash_journal.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Local time is Asia/Shanghai (UTC+8, no daylight saving) for these tests.
class TimeUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Copied into a string before setenv runs, because the pointer from getenv may not stay valid
    // after the variable changes. The flag below keeps an unset variable apart from an empty one.
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "Asia/Shanghai", 1);
    // Needed after each change of TZ: not every local time function rereads the variable by
    // itself.
    tzset();
    win::CreateDirectories(dir_ + "/log");
    ResetLogForTest();
    SetLogFolder(dir_ + "/log");
    SetCrashJournalPath(dir_ + "/journal.bin");
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    SetCrashJournalPath("");
    ResetLogForTest();
  }
  std::string Log() const {
    return testutil::ReadText(win::ResolvePath(CurrentLogFilePath()));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-tut-XXXXXX"};
  // Must stay below the scratch folder, since members are initialized in the order of declaration.
  std::string dir_ = scratch_.path();
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(TimeUtilTest, MinutesAndSeconds) {
  // Minutes are not carried into hours: 3725 = 62 * 60 + 5 gives "62:05". Negative input counts as
  // zero, and a full day, 86400, gives an empty text, so 86399 is the last value shown.
  struct Case {
    int s;
    const char* text;
  } cases[] = {{0, "00:00"}, {-5, "00:00"}, {59, "00:59"}, {3600, "60:00"}, {3725, "62:05"}, {86399, "1439:59"},
               {86400, ""}};
  for (const Case& c : cases) EXPECT_EQ(CTimeUtil::FormatMinSec(c.s), c.text) << c.s;
}

TEST_F(TimeUtilTest, FormattingAndParsing) {
  EXPECT_EQ(CTimeUtil::FormatTimestamp(0, true, ""), "1970-01-01 08:00");
  // A negative time is treated as 0. Merely shifted by eight hours, -30000 would become -1200 and
  // show 23:40 on the day before.
  EXPECT_EQ(CTimeUtil::FormatTimestamp(-30000, true, ""), "1970-01-01 08:00");
  EXPECT_EQ(CTimeUtil::FormatTimestamp(0, false, "%H:%M:%S"), "00:00:00");
  EXPECT_EQ(CTimeUtil::FormatDate(0, true, true), "1970年01月01日");
  EXPECT_EQ(CTimeUtil::FormatDate(1709596800, true, false), "2024-03-05");
  // A time text is the machine's local time; the shifted form stays UTC+8 in any zone.
  EXPECT_EQ(CTimeUtil::TimeText(1709596800), "2024-03-05 08:00:00");
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(CTimeUtil::TimeText(1709596800), "2024-03-04 19:00:00");
  EXPECT_EQ(CTimeUtil::FormatTimestamp(1709596800, true, ""), "2024-03-05 08:00");
  // ParseTimestamp reads its text as local time, so the expected values below hold only with the
  // Shanghai zone back in place.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();

  // 08:05:09 in Shanghai is 00:05:09 UTC, hence 1709596800 + 309. Fields need no leading zeros.
  // Day 31 of February is accepted and rolls over to 2 March, while month 13, hour 24 and year
  // 1899 are refused.
  struct Case {
    const char* text;
    long long value;  // 0: a failure, logged
  } cases[] = {{"2024-03-05 08:05:09", 1709597109}, {"2024-3-5 8:5:9", 1709597109}, {"2024-02-31 00:00:00", 1709308800},
               {"", 0}, {"2024-13-01 00:00:00", 0}, {"2024-01-01 24:00:00", 0}, {"1899-12-31 00:00:00", 0}};
  for (const Case& c : cases) EXPECT_EQ(CTimeUtil::ParseTimestamp(c.text), c.value) << c.text;
  std::string log = Log();
  EXPECT_NE(log.find("fail parse timestamp 2024-13-01"), std::string::npos);
  EXPECT_EQ(log.find("fail parse timestamp 2024-3-5"), std::string::npos);
  EXPECT_EQ(CTimeUtil::FormatChineseDate("2024-03-05 10:00:00"), "2024年3月5日");
}

TEST_F(TimeUtilTest, DaysClockTextsAndSeconds) {
  // Only calendar days count, so twelve hours within one day give 0 in both directions. The sign
  // follows first minus second.
  EXPECT_EQ(CTimeUtil::DaysBetween("2024-03-05 12:00:00", "2024-03-05 00:00:00"), 0);
  EXPECT_EQ(CTimeUtil::DaysBetween("2024-03-05 00:00:00", "2024-03-05 12:00:00"), 0);
  EXPECT_EQ(CTimeUtil::DaysBetween("2024-03-03 00:00:00", "2024-03-01 00:00:00"), 2);
  EXPECT_EQ(CTimeUtil::DaysBetween("2024-03-01 00:00:00", "2024-03-03 00:00:00"), -2);

  struct Complete {
    const char* in;
    const char* out;
  } completes[] = {{"08:30", "08:30:00"},
                   {"  08:30 ", "08:30:00"},
                   {"2024-03-05 08:30", "2024-03-05 08:30:00"},
                   {"08:30:15", "08:30:15"},
                   {"", ""}};
  for (const Complete& c : completes) {
    CString text = c.in;
    CTimeUtil::CompleteSeconds(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
  // Each field needs exactly two digits: "2:03" and "001:02:03" give 0, while "01:02:03" gives
  // 3600 + 120 + 3 = 3723.
  struct Clock {
    const char* text;
    int seconds;
  } clocks[] = {{"01:02:03", 3723}, {"02:03", 123}, {"2:03", 0}, {"", 0}, {"001:02:03", 0}};
  for (const Clock& c : clocks) EXPECT_EQ(CTimeUtil::ClockTextToSeconds(c.text), c.seconds) << c.text;

  CString now = CTimeUtil::Now();
  EXPECT_EQ(now.GetLength(), 19);
  // Milliseconds against seconds: the factor 999 instead of 1000 leaves slack for two readings
  // taken at different moments.
  EXPECT_GT(CTimeUtil::GetTickMs(true), CTimeUtil::GetTickMs(false) * 999);
}

TEST_F(TimeUtilTest, LastAppCrashIsTheNewestMatchingRecord) {
  CString time = "unset", text = "unset";
  FindLastAppCrash(time, text);  // no journal
  EXPECT_EQ(time, "unset");

  // The two later records must be passed over, one for its program name and one for its event
  // type. That leaves "second", 3200 seconds after 08:00:00, so 08:53:20.
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Vek.exe", "1.0", "APPCRASH", "first"}, 1709597109));
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Vek.exe", "1.0", "APPCRASH", "second"}, 1709600000));
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Other.exe", "APPCRASH"}, 1709700000));
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_ERROR_TYPE, {"Vek.exe", "APPCRASH", "error type"}, 1709800000));
  FindLastAppCrash(time, text);
  EXPECT_EQ(time, "2024-03-05 08:53:20");
  EXPECT_EQ(text, "Vek.exe 1.0 APPCRASH second");

  // A newer matching record larger than the read buffer ends the search without a result.
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Vek.exe", "APPCRASH", std::string(5000, 'x')}, 1709900000));
  // Reset so that a leftover result is not mistaken for a new one; the search must not fall back
  // to the older "second" record either.
  time = "unset";
  FindLastAppCrash(time, text);
  EXPECT_EQ(time, "unset");
}

TEST_F(TimeUtilTest, DamagedJournalTailIsIgnored) {
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"Vek.exe", "APPCRASH"}, 1709597109));
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(dir_ + "/journal.bin", &bytes));
  // The explicit length of 11 is needed because the literal holds zero bytes, at which a plain
  // string conversion would stop.
  bytes += std::string("\x40\x00\x00\x00garbage", 11);
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/journal.bin", bytes));
  CString time, text;
  FindLastAppCrash(time, text);
  EXPECT_EQ(time, "2024-03-05 08:05:09");
  EXPECT_EQ(text, "Vek.exe APPCRASH");
}

}  // namespace
