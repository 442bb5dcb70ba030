/*
 * Drives the client log through real files in a scratch folder and reads them back byte for byte,
 * then checks the redaction of secrets as plain string-in, string-out tables. The log's folder,
 * threshold and date source are shared by the whole process, so the fixture resets them around its
 * tests, and loops that change the threshold reset it again for each case. An entry goes from
 * VEK_LOG or WriteAppLog to the file named by CurrentLogFilePath, which ReadLog opens. The last
 * test needs a process of its own, because it checks entries written while exit handlers run.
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
#include "tests/platform/win/testutil/scratch.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  // The reset also comes before the test, since tests outside this fixture may have left a folder
  // or a threshold behind.
  void SetUp() override {
    ResetLogForTest();
  }
  void TearDown() override {
    ResetLogForTest();
    SetLogDateSourceForTest(nullptr);
  }
  // Follows the current path at the time of the call, so after a roll to a new date it returns the
  // new file alone. The log keeps its path with backslashes, hence ResolvePath before opening;
  // with no path yet, the result is expected to be empty.
  std::string ReadLog() {
    return testutil::ReadText(CurrentLogFilePath().empty() ? std::string() : win::ResolvePath(CurrentLogFilePath()));
  }
  testutil::ScratchDir scratch_{"/tmp/vek-log-XXXXXX"};
  // Initialised from scratch_, so it must stay declared after it.
  std::string dir_ = scratch_.path();
};

TEST_F(LogTest, LineHasTimeLevelSourceAndCrLf) {
  SetLogFolder(dir_ + "\\Log\\AppLog");
  // The log does not create its folder, so without this step the entry would be dropped and
  // ReadLog would return nothing.
  win::CreateDirectories(dir_ + "/Log/AppLog");
  // The fields are joined as given: the time ends in a space and the level starts with one, which
  // makes the two spaces in the expected line. The "100%" arrives as an argument, so its percent
  // sign must come out untouched.
  WriteAppLog("03-15 08:02:11:045 ", " [INFO] ", "client/x.cpp[32]\t", "value=%d %s", 7, "100%");
  EXPECT_EQ(ReadLog(), "03-15 08:02:11:045  [INFO] client/x.cpp[32]\tvalue=7 100%\r\n");

  VEK_LOG(LOG_WARNING, "from %s", "macro");
  std::string log = ReadLog();
  // Anchored at the end only, because the entry written above still precedes this one in the same
  // file.
  std::regex line(R"(\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d  \[WARNING\] tests/client/core/log_test\.cpp\[\d+\]\tfrom macro\r\n$)");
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
  // A configured value of -1 means SetLogLevel is not called. Setting 0 gives the same result as
  // that default: debug is written and verbose is not. With 3, debug and info go and warning
  // stays.
  for (Case c : {Case{-1, true, true, true}, Case{0, true, true, true}, Case{3, false, false, true}}) {
    ResetLogForTest();
    SetLogFolder(dir_);
    // The cases share one folder and normally one dated file, so without the removal the "info" of
    // the first case would still be found in the case with threshold 3.
    std::system(("rm -f " + dir_ + "/*.log").c_str());
    if (c.configured >= 0) SetLogLevel(c.configured);
    VEK_LOG(LOG_VERBOSE, "verbose");
    VEK_LOG(LOG_DEBUG, "debug");
    VEK_LOG(LOG_INFO, "info");
    VEK_LOG(LOG_WARNING, "warning");
    std::string log = ReadLog();
    EXPECT_EQ(log.find("verbose"), std::string::npos);
    // The tab closes the source field, so the search matches the start of the message and not text
    // elsewhere in the line.
    EXPECT_EQ(log.find("\tdebug") != std::string::npos, c.debugWritten) << c.configured;
    EXPECT_EQ(log.find("\tinfo") != std::string::npos, c.infoWritten) << c.configured;
    EXPECT_EQ(log.find("\twarning") != std::string::npos, c.warningWritten) << c.configured;
  }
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
  // Joining first guarantees that all entries are written before the file is read.
  for (auto& th : threads) th.join();
  std::istringstream in(ReadLog());
  std::string l;
  int lines = 0;
  // getline strips the line feed but leaves the carriage return, which the pattern therefore
  // expects. A fragment of another thread's entry inside a message breaks the match, and the count
  // of 8 x 1000 lines below catches lost entries.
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
  // Pins the zone so that the dates in the file names are predictable: 08:00 UTC on March 15 is
  // still March 14 in a zone ten hours behind.
  setenv("TZ", "UTC", 1);
  tzset();
  SetLogFolder(dir_);
  SetLogDateSourceForTest(&Day1);
  VEK_LOG(LOG_INFO, "first");
  std::string first = CurrentLogFilePath();
  EXPECT_NE(first.find("log_20240315.log"), std::string::npos);
  // A new date alone does not change the file; the two short entries are far below the size limit.
  SetLogDateSourceForTest(&Day2);
  VEK_LOG(LOG_INFO, "still the first file");
  EXPECT_EQ(CurrentLogFilePath(), first);
  // Grow the file past 512 KiB: the next entry moves to the new date's file.
  {
    // Appending keeps the earlier entries. These bytes bypass the log, so the roll must depend on
    // the file's real size and not on a count of what the log itself wrote.
    std::ofstream out(win::ResolvePath(first), std::ios::app | std::ios::binary);
    // 512 x 1024 is 524288, so this filler alone is already one byte past the limit.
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
  // Checks the topmost missing folder, so that creating even a part of the path would fail the
  // test.
  EXPECT_FALSE(win::PathExists(dir_ + "/does"));
}

// Short texts and their redacted forms: JSON members (string values with escapes, unclosed
// strings, bare values), URL parameters and SQL assignments, names with prefixes, names that only
// contain a secret word, and texts that mix them.
TEST(RedactSecretsTest, HidesSecretValues) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A bare JSON value becomes a quoted "***" and ends at a comma, a closing brace or white space,
  // so [1,2] turns into "***",2]. A JSON or URL name may carry a prefix joined by an underscore:
  // a_b_token matches, while _token, a__token and token_id do not. In SQL a doubled quote belongs
  // to the literal, so 'a''b' is replaced as one value; if no closing quote follows, the literal
  // ends at the first of the pair, as in 'abc'' trailing.
  const Case secrets[] = {
      {"{\"token\":\"abc123\",\"name\":\"x\"}",
       "{\"token\":\"***\",\"name\":\"x\"}"},
      {"{\"Password\" : \"p w\", \"code\": 1234}",
       "{\"Password\" : \"***\", \"code\": \"***\"}"},
      {"https://h/p?a=1&TOKEN=zz&sign=ff00&b=2&old_pwd=q",
       "https://h/p?a=1&TOKEN=***&sign=***&b=2&old_pwd=***"},
      {"{\"old_password\":\"o p\",\"suc_user_token\":7,\"barcode\":\"b\",\"new_phone\":\"1\"}",
       "{\"old_password\":\"***\",\"suc_user_token\":\"***\",\"barcode\":\"b\",\"new_phone\":\"1\"}"},
      {"{\"token\":\"a\\\"b\\\\\",\"x\":1}",
       "{\"token\":\"***\",\"x\":1}"},
      {"{\"token\":\"unterminated, more}",
       "{\"token\":\"***\", more}"},
      {"{\"token\":\"unterminated more",
       "{\"token\":\"***\" more"},
      {"{\"token\":\"a\\\nb\", \"q\":2}",
       "{\"token\":\"***\"\nb\", \"q\":2}"},
      {"{\"signature\":\"s1\",\"sign\":\"s2\",\"SIGN\":\"s3\",\"Signatures\":\"s4\"}",
       "{\"signature\":\"***\",\"sign\":\"***\",\"SIGN\":\"***\",\"Signatures\":\"s4\"}"},
      {"{\"_token\":\"a\",\"a__token\":\"b\",\"a_b_token\":\"c\",\"x-token\":\"d\",\"token_id\":\"e\"}",
       "{\"_token\":\"a\",\"a__token\":\"b\",\"a_b_token\":\"***\",\"x-token\":\"d\",\"token_id\":\"e\"}"},
      {"{\"token\" :  [1,2],\"code\":{\"a\":1},\"pwd\":null,\"ticket\":true}",
       "{\"token\" :  \"***\",2],\"code\":\"***\"},\"pwd\":\"***\",\"ticket\":\"***\"}"},
      {"{\"token\":,\"code\":}",
       "{\"token\":,\"code\":}"},
      {"\"token\":\"x\" \"code\" : \"y\"",
       "\"token\":\"***\" \"code\" : \"***\""},
      {"{\"a\":\"b\",\"token\":\"\"",
       "{\"a\":\"b\",\"token\":\"***\""},
      {"{\"token\":\t\"tab\"\n,\"code\":\n5}",
       "{\"token\":\t\"***\"\n,\"code\":\n\"***\"}"},
      {"[\"code\",\"token\"]",
       "[\"code\",\"token\"]"},
      {"?token=&a=1&sign=x y&code='q'&pwd=\"z\"",
       "?token=***&a=1&sign=*** y&code=***'q'&pwd=***\"z\""},
      {"a?b_c_token=1&x_code=2#frag&ticket=3",
       "a?b_c_token=***&x_code=***&ticket=***"},
      {"&Signature=abc&signaturex=1&sign_=2",
       "&Signature=***&signaturex=1&sign_=2"},
      {"update T set token = 'a''b' where code='c'",
       "update T set token = '***' where code='***'"},
      {"set Token='it''s' , pwd= 'x'",
       "set Token='***' , pwd= '***'"},
      {"where sign='abc'' trailing",
       "where sign='***'' trailing"},
      {"where sign='abc'' x'' y",
       "where sign='***'' y"},
      {"where sign='abc",
       "where sign='abc"},
      {"xtoken='a' old_token='b' token2='c' TOKEN ='d'",
       "xtoken='a' old_token='b' token2='c' TOKEN ='***'"},
      {"signature = 'q' sign\t=\t'r'",
       "signature = '***' sign\t=\t'***'"},
      {"code=='a' code= ''",
       "code=='a' code= '***'"},
      {"token='a' & token=b",
       "token='***' & token=b"},
      {"{\"token\":\"v\",\"u\":\"http://h/?sign=s&x=1\",\"q\":\"pwd='p'\"}",
       "{\"token\":\"***\",\"u\":\"http://h/?sign=***&x=1\",\"q\":\"pwd='***'\"}"},
      {"",
       ""},
      {"no secrets here",
       "no secrets here"},
      {"\"token\":\"\xe4""\xb8""\xad""\xe6""\x96""\x87""\"",
       "\"token\":\"***\""},
  };
  for (const Case& c : secrets) EXPECT_EQ(RedactSecrets(c.in), c.out) << c.in;
  // SQL: a statement naming Token, Password or User has every literal hidden; others as above.
  const Case sql[] = {
      {"update User set Token='abc' where Account='me'",
       "update User set Token='***' where Account='***'"},
      {"select * from Paper where PubNo='1'",
       "select * from Paper where PubNo='1'"},
      {"select token from x where a='it''s' and b='c",
       "select token from x where a='***' and b='c"},
      {"insert into users values('a')",
       "insert into users values('a')"},
      {"insert into user_x values('a', 'b')",
       "insert into user_x values('a', 'b')"},
      {"select * from T where password_hash='x' and pwd='y'",
       "select * from T where password_hash='x' and pwd='***'"},
      {"select * from USER",
       "select * from USER"},
      {"update t set a='x'' where code='q'",
       "update t set a='x'' where code='***'"},
  };
  // Account is no secret name, yet 'me' is hidden because the statement names User. The names
  // count only as whole words: users, user_x and password_hash do not trigger the rule, and there
  // pwd='y' is hidden merely by the ordinary assignment rule.
  for (const Case& c : sql) EXPECT_EQ(RedactSql(c.in), c.out) << c.in;
}

// Fields of tens of kilobytes to a megabyte (a non-JSON service reply, an upload reply, a long
// download URL) are redacted like short ones, without exhausting the stack.
TEST(RedactSecretsTest, LongFields) {
  struct Case {
    std::string before, after;  // around the long field
    std::string out;            // the redacted text; "@" stands for the field where it stays
    bool sql;                   // through RedactSql
  } cases[] = {
      {R"({"token":")", R"(","x":1})", R"({"token":"***","x":1})", false},
      {R"({"token":")", "", R"({"token":"***")", false},
      {"https://h/p?sign=", "&a=1", "https://h/p?sign=***&a=1", false},
      {"update T set pwd='", "'", "update T set pwd='***'", false},
      {"insert into User values('", "')", "insert into User values('***')", true},
      {R"(<html><p>sign:)", R"(</p> "code": 7)", R"(<html><p>sign:@</p> "code": "***")", false},
  };
  // The growing sizes reveal a matcher that recurses once per character, which could pass at 20
  // KiB and run out of stack at a megabyte.
  for (size_t size : {20u * 1024, 40u * 1024, 1024u * 1024}) {
    const std::string field(size, 'a');
    for (const Case& c : cases) {
      SCOPED_TRACE(c.before + " / " + std::to_string(size));
      const std::string text = c.before + field + c.after;
      std::string expected = c.out;
      // Just the last case has the mark: "sign:" is neither a JSON member nor a parameter, so its
      // field stays, and the "code" after it must still be found.
      if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, field);
      EXPECT_EQ(c.sql ? RedactSql(text) : RedactSecrets(text), expected);
    }
  }
}

TEST_F(LogTest, LongEntryIsCutAtACharacterStart) {
  SetLogFolder(dir_);
  // The message alone is 32768 bytes long and must survive whole, so the time, level and source do
  // not count towards the cap.
  const std::string exact(32768, 'x');
  VEK_LOG(LOG_INFO, "%s", exact.c_str());
  EXPECT_NE(ReadLog().find("\t" + exact + "\r\n"), std::string::npos) << "an entry of the cap is whole";

  // A reply of a megabyte: the cut would fall inside the three bytes of "中".
  const std::string reply = std::string(32767, 'a') + "中" + std::string(1024 * 1024, 'b');
  VEK_LOG(LOG_INFO, "%s", RedactSecrets(reply).c_str());
  const std::string log = ReadLog();
  // The character occupies bytes 32767 to 32769, and a cut at 32768 would keep only its first
  // byte. The cut moves back to 32767, which leaves 3 + 1048576 = 1048579 bytes to report.
  const std::string expected =
      "\t" + std::string(32767, 'a') + " ... [" + std::to_string(reply.size() - 32767) + " more bytes not logged]\r\n";
  EXPECT_NE(log.find(expected), std::string::npos);
  // Covers the whole file: two entries of at most the cap, plus 1024 bytes for their prefixes and
  // the notice of the cut.
  EXPECT_LT(log.size(), 2u * 32768 + 1024);
}

}  // namespace

namespace {
TEST_F(LogTest, ConfigIniRaisesTheThreshold) {
  struct Case {
    const char* value;  // nullptr: no config.ini
    int threshold;
  };
  // The threshold starts at 1 and can only rise, so "0" leaves it there, as do a missing file and
  // a value that is no number.
  for (Case c : {Case{nullptr, 1}, Case{"3", 3}, Case{"0", 1}, Case{"abc", 1}}) {
    // Without the reset, the 3 of the second case would remain in force for the two after it.
    ResetLogForTest();
    std::string ini = dir_ + "/config.ini";
    std::remove(ini.c_str());
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before LoadLogLevel reads it.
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
// Set just in the child of the exit test; in other runs the destructor below returns at once and
// exit is not delayed.
std::atomic<bool> g_waitAtExit{false};
// Static objects are destroyed in reverse order of construction. Those built later, such as
// function-local statics first used during a test, are gone before this destructor runs, so
// entries made during its wait would meet any log state destroyed that way.
struct WaitForLateEntries {
  ~WaitForLateEntries() {
    if (!g_waitAtExit.load()) return;
    const int target = g_entriesAtExit.load() + 200;
    // Waits for 200 further entries, but gives up after 2000 sleeps of a millisecond, so a stalled
    // thread cannot hang the exit.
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
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // This style starts the test program afresh for the child instead of continuing in a forked
  // copy. The former style is restored below, because the flag applies to the whole process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testutil::ScratchDir> scratch;
  std::string base;
  // Found in the child, which then uses the parent's folder and creates none. The parent takes the
  // other branch, and its scratch object keeps the folder until the entries have been read.
  if (const char* handed = std::getenv(kHandedFolder)) {
    base = handed;
  } else {
    scratch.emplace("/tmp/vek-log-exit-XXXXXX");
    base = scratch->path();
    ::setenv(kHandedFolder, base.c_str(), 1);
  }
  // A string holding a path this long keeps its text on the heap, so using it after destruction
  // would touch freed memory and not an inline buffer that happens to be intact.
  const std::string folder = base + "/a folder name longer than any short string";
  win::CreateDirectories(folder);
  EXPECT_EXIT(
      {
        SetLogFolder(folder);
        std::thread([] {
          // Never ends and is detached, so it is still logging when std::exit runs the handlers.
          // The counter rises after each entry, so it counts finished calls.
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
  // The log's folder was set in the child alone, so the parent cannot ask for the current path and
  // reads whatever files the folder holds.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) log += testutil::ReadText(entry.path());
  // An exit code of 0 would also result if every entry had been dropped; this shows that entries
  // really reached a file.
  EXPECT_NE(log.find("late entry"), std::string::npos);
}

}  // namespace
