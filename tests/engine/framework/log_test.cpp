// The engine logger: settings files, line format and filters, rotation, refresh, the global
// logger and the front-ends.
#include "engine/framework/log_impl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/log_verbose.h"
#include "platform/win/clock.h"

namespace fs = std::filesystem;

namespace {

// Clears what an earlier run left behind, since some tests count the files in their folder. Two
// tests with the same name would delete each other's files.
fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::path(VEK_TEST_BIN_DIR) / ("log_" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A file that can't be opened reads as an empty string, so a check that some text is absent passes
// for a missing file too.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Log_Cfg_T settings_from(const std::string& ini, const char* section = "logger") {
  static int n = 0;
  fs::path f = fresh_dir("ini" + std::to_string(n++)) / "s.ini";
  write(f, ini);
  // Known start values: a key that is absent from the file shows up as norv.log or as the
  // constructor's default.
  Log_Cfg_T s("norv.log", "T");
  Log_Cfg_T::read_settings(section, f.c_str(), &s);
  return s;
}

TEST(LogSettings, Defaults) {
  Log_Cfg_T s("f.log", "title");
  EXPECT_STREQ(s.file(), "f.log");
  EXPECT_EQ(s.maxsize(), 0xA00000u);
  EXPECT_EQ(s.maxcount(), 20);
  EXPECT_EQ(s.output(), 1);
  // The level is a bit mask: 7 is 1 | 2 | 4, that is CRT, ERR and WAN.
  EXPECT_EQ(s.level(), 7);
  EXPECT_EQ(s.style(), 255);
  EXPECT_EQ(s.console_level(), 7);
  EXPECT_TRUE(s.head());
  EXPECT_STREQ(s.locale(), ".ACP");
  // 260 characters are too long, and the path is dropped whole rather than cut. A null title is
  // accepted.
  Log_Cfg_T long_path(std::string(260, 'a').c_str(), nullptr);
  EXPECT_STREQ(long_path.file(), "");
}

TEST(LogSettings, ReadFromFile) {
  using getter = int (Log_Cfg_T::*)() const;
  // Each row checks one getter. level also sets console_level unless that key is given itself.
  // Names ignore case, and ALL is -1, every bit set. Numbers follow the C prefixes, so 010 is
  // octal 8 and 0x20 is 32, and a word such as loud, neither a known name nor a number, gives 0. A
  // charset of 3 is not taken over and reads as 0.
  struct Case {
    std::string ini;
    getter field;
    int value;
  } cases[] = {
      {"[logger]\nlevel = debug\n", &Log_Cfg_T::level, 63},
      {"[logger]\nlevel = debug\n", &Log_Cfg_T::console_level, 63},
      {"[logger]\nlevel = 0x20\n", &Log_Cfg_T::level, 32},
      {"[logger]\nlevel = loud\n", &Log_Cfg_T::level, 0},
      {"[logger]\nlevel = ALL\n", &Log_Cfg_T::level, -1},
      {"[logger]\nlevel = info\nconsole_level = low\n", &Log_Cfg_T::console_level, 7},
      {"[logger]\nstyle = none\n", &Log_Cfg_T::style, 256},
      {"[logger]\nstyle = Simple\n", &Log_Cfg_T::style, 61},
      {"[logger]\nstyle = 0x14\n", &Log_Cfg_T::style, 0x14},
      {"[logger]\ncharset = 3\n", &Log_Cfg_T::charset, 0},
      {"[logger]\ncharset = 2\n", &Log_Cfg_T::charset, 2},
      {"[logger]\nmaxcount = 010\n", &Log_Cfg_T::maxcount, 8},
      {"output = 5\n[logger]\n", &Log_Cfg_T::output, 1},  // before any header: other section
      {"; output = 5\n# output = 6\n[LOGGER]\nOUTPUT = 9\n", &Log_Cfg_T::output, 9},
      {"[logger]\noutput =\n", &Log_Cfg_T::output, 1},  // empty value: absent
      {"[other]\noutput = 5\n", &Log_Cfg_T::output, 1},
      {"[]\n[logger]\n[]\noutput = 3\n", &Log_Cfg_T::output, 3},  // an empty header changes nothing
  };
  for (const Case& c : cases) EXPECT_EQ((settings_from(c.ini).*c.field)(), c.value) << c.ini;
  // Sizes under the minimum of 40960 are raised to it; larger ones are kept.
  EXPECT_EQ(settings_from("[logger]\nmaxsize = 100\n").maxsize(), 40960u);
  EXPECT_EQ(settings_from("[logger]\nmaxsize = 0x100000\n").maxsize(), 1048576u);
  // The value ends at a second '=' unless it stands in quotes, and the quotes then stay part of
  // the value.
  EXPECT_STREQ(settings_from("[logger]\nfile = a=b.log\n").file(), "a");
  EXPECT_STREQ(settings_from("[logger]\nfile = 'a=b.log'\n").file(), "'a=b.log'");
  // An empty section name selects the keys before the first header. file is not among them, so the
  // start value remains.
  EXPECT_STREQ(settings_from("output = 5\n", "").file(), "norv.log");
  EXPECT_EQ(settings_from("output = 5\n", "").output(), 5);
  // Both ';' and ',' separate entries. Blanks around an entry are trimmed, empty entries are
  // dropped, and a quoted separator doesn't split.
  Log_Cfg_T lists = settings_from("[logger]\ninclude = a; b ,, c\nexclude = 'x;y'\nflush = 1\noverwrite = 0\n");
  EXPECT_EQ(lists.include_, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(lists.exclude_, (std::vector<std::string>{"'x;y'"}));
  EXPECT_TRUE(lists.flush());
  // A missing settings file: overwrite and flush go off, the rest stays.
  Log_Cfg_T s("f.log", "T");
  s.flush_ = s.overwrite_ = true;
  s.level_ = 15;
  Log_Cfg_T::read_settings("logger", (fs::path(VEK_TEST_BIN_DIR) / "nosuch.ini").c_str(), &s);
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(s.overwrite());
  EXPECT_EQ(s.level(), 15);
}

TEST(LogSettings, IncludeAndExcludeFilters) {
  Log_Cfg_T s;
  s.include_ = {"decoder"};
  s.exclude_ = {"decoder fail"};
  // Both lists match this text, and exclusion wins.
  EXPECT_FALSE(Log_Cfg_T::match_filters(&s, "decoder fail at 3", nullptr));
  EXPECT_TRUE(Log_Cfg_T::match_filters(&s, "decoder ready", nullptr));
  EXPECT_FALSE(Log_Cfg_T::match_filters(&s, "loaded", nullptr));
  EXPECT_TRUE(Log_Cfg_T::match_filters(&s, "loaded", "decoder"));  // a subject equal to an entry
  s.include_.clear();
  EXPECT_TRUE(Log_Cfg_T::match_filters(&s, "loaded", nullptr));
}

// A logger on a file of its own folder.
struct file_logger {
  fs::path dir, file;
  Log_Impl_T log;
  explicit file_logger(const std::string& name, int style = 255, int level = 7) {
    dir = fresh_dir(name);
    file = dir / "norv.log";
    Log_Cfg_T s(file.c_str(), "Unit Test");
    s.style_ = style;
    s.level_ = level;
    // EXPECT because gtest's ASSERT macros return from the function, which doesn't compile in a
    // constructor.
    EXPECT_EQ(log.open(&s, nullptr, 0), 0);
  }
};

TEST(Logger, LineFormatAndLevels) {
  file_logger l("format");
  // Style 0 in the call means the logger's own style, 255 here.
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "text");
  // INF is 8, which has no bit in common with level 7.
  l.log.log_msg_i(nullptr, LOG_LVL_INF, 0, "hidden");
  // The call's own style replaces the logger's, so no time or ids are written. The subject is cut
  // to its first 8 characters.
  l.log.log_msg_i("subject1234", LOG_LVL_WAN, LOG_STY_SUBJECT | LOG_STY_LEVEL, "with subject\n");
  // close writes the End-Time block, so it has to come before the file is read.
  l.log.close();
  std::string text = read(l.file);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d{3}\]\[ERR\]\[Px[0-9a-f]{4,}\]\[Tx[0-9a-f]{4,}\] text\n)")))
      << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("[WAN][subject1] with subject\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tNorvane log file\n\tSubject :    Unit Test\n\tCreated-Time :    "), std::string::npos) << text;
  EXPECT_NE(text.find("\tUnit Test End-Time: "), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(61, '=') + "\n"), std::string::npos);
}

TEST(Logger, StyleNoneWritesBareMessages) {
  file_logger l("bare", LOG_STY_NONE);
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "one");
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "two");
  // The wide call puts a space before its text; the two narrow ones are joined without any.
  l.log.log_msg_i_w(nullptr, LOG_LVL_ERR, 0, u"three");
  l.log.close();
  EXPECT_EQ(read(l.file), "onetwo three");
}

// The lines "[ERR] thread<t>" + `body` letters 'a' + t that threads wrote: each must be whole
// (its letters all its thread's); their count.
int whole_thread_lines(const std::string& text, std::size_t body) {
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[ERR] thread", 0) != 0) continue;
    ++lines;
    // The prefix is 12 characters long, so line[12] is the thread's digit and the letters start at
    // 13. Thread 2 must have only 'c'. This works for thread numbers 0 to 9.
    EXPECT_EQ(line.substr(13), std::string(body, static_cast<char>('a' + (line[12] - '0'))));
  }
  return lines;
}

TEST(Logger, ThreadsWriteWholeLines) {
  // Without time and ids each message line starts with "[ERR] ", as whole_thread_lines expects.
  file_logger l("threads", LOG_STY_NEWLINE | LOG_STY_LEVEL);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&l, t] {
      std::string msg = "thread" + std::to_string(t) + std::string(100, static_cast<char>('a' + t));
      for (int i = 0; i < 200; ++i) l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, msg.c_str());
    });
  for (auto& th : threads) th.join();
  l.log.close();
  EXPECT_EQ(whole_thread_lines(read(l.file), 100), 800);
}

TEST(Logger, LevelNames) {
  Log_Impl_T l;
  // A value between two levels takes the name above it: 3 gives WAN like 4, and 0 gives CRT like
  // 1. 0x100, past the last level, and -1 have no name.
  struct Case {
    int level;
    const char* name;
  } cases[] = {{0, "CRT"}, {1, "CRT"}, {2, "ERR"}, {4, "WAN"}, {8, "INF"}, {0x10, "VBS"}, {0x20, "DBG"},
               {0x40, "PRF"}, {0x80, "TRC"}, {3, "WAN"}, {0x100, "UNK"}, {-1, "UNK"}};
  for (const Case& c : cases) EXPECT_STREQ(l.level_name(c.level), c.name) << c.level;
}

TEST(Logger, ModesAndFinalNewline) {
  struct Case {
    int mode;
    // Mode 0 appends after completing the last line, so "old" gets a newline first. Modes 1 and 5
    // append straight on, and mode 2 starts the file over.
    std::string before, after;
  } cases[] = {{0, "old", "old\nx"}, {5, "old", "oldx"}, {2, "old", "x"}, {1, "old", "oldx"}};
  for (const Case& c : cases) {
    fs::path d = fresh_dir("mode" + std::to_string(c.mode));
    write(d / "m.log", c.before);
    Log_Cfg_T s((d / "m.log").c_str(), "T");
    s.mode_ = c.mode;
    s.style_ = LOG_STY_NONE;
    Log_Impl_T log;
    ASSERT_EQ(log.open(&s, nullptr, 0), 0);
    log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "x");
    log.close();
    EXPECT_EQ(read(d / "m.log"), c.after) << c.mode;
  }
  // A path of 260 characters or more reads as empty: the file does not open.
  Log_Cfg_T s((fs::path(VEK_TEST_BIN_DIR) / std::string(260, 'a')).c_str(), "T");
  Log_Impl_T log;
  EXPECT_NE(log.open(&s, nullptr, 0), 0);
  EXPECT_EQ(log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "no file"), 0);
}

TEST(Logger, RotationKeepsABoundedNumberOfCopies) {
  file_logger l("rotate");
  for (const char* suffix : {"_a", "_b", "_c"}) write(l.dir / (std::string("norv") + suffix + ".log"), suffix);
  Log_Cfg_T s(l.file.c_str(), "Unit Test");
  // Three copies exist and the rotation adds one more, so a limit of three means that exactly one
  // of the old ones goes.
  s.maxcount_ = 3;
  ASSERT_EQ(l.log.open(&s, nullptr, 0), 0);
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "before");
  // rotate is called with the lock held by the caller; log_msg_i is called without it.
  l.log.lock(INFINITE);
  EXPECT_EQ(l.log.rotate(), 0);
  l.log.unlock();
  EXPECT_TRUE(fs::exists(l.dir / "norv_a.log"));
  EXPECT_FALSE(fs::exists(l.dir / "norv_b.log"));
  EXPECT_TRUE(fs::exists(l.dir / "norv_c.log"));
  // The rotated copy holds the old lines; the log restarts with a "Continued" block.
  int copies = 0;
  for (const auto& e : fs::directory_iterator(l.dir)) {
    std::string name = e.path().filename().string();
    // The optional number at the end is for a copy whose name, exact to the second, is already
    // taken.
    if (std::regex_match(name, std::regex(R"(norv_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.log)"))) {
      ++copies;
      EXPECT_NE(read(e.path()).find("before"), std::string::npos);
    }
  }
  EXPECT_EQ(copies, 1);
  // A second rotation within the same second keeps the first copy.
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, "second");
  l.log.lock(INFINITE);
  l.log.rotate();
  l.log.unlock();
  l.log.close();
  std::string current = read(l.file);
  EXPECT_EQ(current.find("before"), std::string::npos);
  EXPECT_NE(current.find("Continued-Time"), std::string::npos);
  // Each text must be in exactly one file: for "before", 0 would mean that the second copy
  // replaced the first, and 2 that the line was kept in more than one place.
  int before = 0, second = 0;
  for (const auto& e : fs::directory_iterator(l.dir)) {
    std::string t = read(e.path());
    before += t.find("before") != std::string::npos;
    second += t.find("second") != std::string::npos;
  }
  EXPECT_EQ(before, 1);
  EXPECT_EQ(second, 1);
}

TEST(Logger, RotationWithOneCopyAllowedDeletesTheOldOne) {
  file_logger l("rotate_one");
  write(l.dir / "norv_old.log", "old");
  Log_Cfg_T s(l.file.c_str(), "T");
  // The limit counts the copy made by this rotation, so the old one has to go.
  s.maxcount_ = 1;
  ASSERT_EQ(l.log.open(&s, nullptr, 0), 0);
  l.log.lock(INFINITE);
  l.log.rotate();
  l.log.unlock();
  EXPECT_FALSE(fs::exists(l.dir / "norv_old.log"));
}

TEST(Logger, SizeLimitRotates) {
  file_logger l("size");
  Log_Cfg_T s(l.file.c_str(), "T");
  s.maxsize_ = LOG_MIN_MAXSIZE;
  ASSERT_EQ(l.log.open(&s, nullptr, 0), 0);
  // The block at the top plus 30000 bytes stays under 40960, two such messages don't. The rotation
  // comes before the second write, so the current file ends up with just one of them.
  std::string big(30000, 'b');
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, big.c_str());
  l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, big.c_str());  // 40960 would be passed
  l.log.close();
  int files = 0;
  for (const auto& e : fs::directory_iterator(l.dir)) files += e.path().extension() == ".log";
  EXPECT_EQ(files, 2);
  EXPECT_LT(fs::file_size(l.file), 40960u);
}

TEST(Logger, SettingsChangesAreSeenAfterElevenSeconds) {
  win::ManualClock clock(1000000);
  win::SetClock(&clock);
  fs::path d = fresh_dir("refresh");
  fs::path ini = d / "s.ini";
  write(ini, "[logger]\nlevel = low\nstyle = none\n");
  Log_Cfg_T s((d / "r.log").c_str(), "T");
  Log_Cfg_T::read_settings("logger", ini.c_str(), &s);
  Log_Impl_T log;
  ASSERT_EQ(log.open(&s, nullptr, 0), 0);
  log.log_msg_i(nullptr, LOG_LVL_INF, 0, "a");
  write(ini, "[logger]\nlevel = info\nstyle = none\noutput = 1\n");
  // The new modification time lies far before the old one, so the refresh has to look for any
  // difference, not for a later time.
  struct timespec times[2] = {{0, UTIME_NOW}, {123456, 0}};
  utimensat(AT_FDCWD, ini.c_str(), times, 0);  // surely a different modification time
  // 10 seconds after the start the changed file has no effect yet, so level 7 still drops "b"; at
  // 11.5 seconds level 15 lets "c" through.
  clock.Advance(10000);
  log.log_msg_i(nullptr, LOG_LVL_INF, 0, "b");
  clock.Advance(1500);
  log.log_msg_i(nullptr, LOG_LVL_INF, 0, "c");
  log.close();
  // The clock is a local object, so it has to be uninstalled before the function ends.
  win::SetClock(nullptr);
  EXPECT_EQ(read(d / "r.log"), "c");
  EXPECT_EQ(log.settings().console_level(), 15);
}

// Lines written on several threads while the settings' refresh comes due again and again: every
// line is whole and the refreshed settings hold (the time of the last check is read by every
// line and written by whichever line refreshes; the thread sanitizer watches this one).
TEST(Logger, ThreadsWriteWhileTheSettingsRefresh) {
  win::ManualClock clock(1000000);
  win::SetClock(&clock);
  {
    // The inner block destroys the logger while the manual clock is still installed.
    file_logger l("refresh_threads", LOG_STY_NEWLINE | LOG_STY_LEVEL);
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done) {
        clock.Advance(11000);
        std::this_thread::yield();
      }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
      writers.emplace_back([&l, t] {
        const std::string msg = "thread" + std::to_string(t) + std::string(50, static_cast<char>('a' + t));
        for (int i = 0; i < 200; ++i) l.log.log_msg_i(nullptr, LOG_LVL_ERR, 0, msg.c_str());
      });
    for (auto& w : writers) w.join();
    // Set only after the writers are done, so refreshes keep coming due during all of their lines.
    done = true;
    ticker.join();
    l.log.close();
    EXPECT_EQ(whole_thread_lines(read(l.file), 50), 600);
  }
  win::SetClock(nullptr);
}

TEST(GlobalLogger, OpenFromSettingsFileWriteAndRelease) {
  fs::path d = fresh_dir("global");
  fs::path ini = d / "cfg" / "pexa.cfu";
  fs::create_directories(ini.parent_path());
  // The path is relative to the folder of the settings file, which gives log/engine.log beside
  // cfg. Nothing in the test creates that log folder, so the open has to.
  write(ini, "[architecture\\logger]\nfile = ../log/engine.log\nlevel = low\n");
  Log_Cfg_T base(nullptr, "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, ini.c_str(), "architecture\\logger"), 0);
  ASSERT_TRUE(scom::module_logger());
  EXPECT_EQ(scom::module_logger_users(), 1);
  // A second open while it exists changes nothing.
  EXPECT_EQ(log_cfg_read_section(nullptr, ini.c_str(), "architecture\\logger"), 0);
  // The second open isn't counted, so a single log_release deletes the logger.
  EXPECT_EQ(scom::module_logger_users(), 1);
  log_error("error %d", 1);
  log_warning("warning %s", "two");
  log_info("info %d", 3);  // level 7: not written
  fs::path file = d / "log" / "engine.log";
  std::string text = read(file);  // errors and warnings are flushed at once
  EXPECT_NE(text.find("] error 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] warning two\n"), std::string::npos);
  EXPECT_EQ(text.find("info 3"), std::string::npos);
  EXPECT_NE(text.find("\tSubject :    Logging\n"), std::string::npos);
  EXPECT_NE(text.find("Version: " VEK_VERSION_EXPECTED "\n"), std::string::npos) << text;
  // Long messages are cut, not overrun.
  log_error("%s", std::string(50000, 'x').c_str());
  log_release();
  EXPECT_EQ(scom::module_logger(), nullptr);
  log_error("after release");  // no logger: nothing happens
  EXPECT_EQ(read(file).find("after release"), std::string::npos);
  // A later open makes a new logger.
  ASSERT_EQ(log_cfg_read_section(&base, ini.c_str(), "architecture\\logger"), 0);
  EXPECT_TRUE(scom::module_logger());
  log_release();
}

TEST(GlobalLogger, ReleaseWhileOtherThreadsWrite) {
  fs::path d = fresh_dir("busy");
  write(d / "b.ini", "[logger]\nlevel = all\nfile = busy.log\n");
  ASSERT_EQ(log_cfg_read_section(nullptr, (d / "b.ini").c_str(), "logger"), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> lines{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&] {
      while (!stop) {
        // The counter counts calls, not written lines, and goes on after the release because the
        // argument is evaluated even when there is no logger. The second wait below would not end
        // otherwise.
        log_info("worker line %d", lines.fetch_add(1));
        log_verbose("verbose");
      }
    });
  }
  while (lines < 200) std::this_thread::yield();
  log_release();  // deletes the logger while the writers go on
  EXPECT_EQ(scom::module_logger(), nullptr);
  // 200 more calls make sure that the writers went on with no logger in place.
  int after = lines;
  while (lines < after + 200) std::this_thread::yield();
  stop = true;
  for (auto& t : writers) t.join();
}

TEST(GlobalLogger, OutputZeroWritesNothing) {
  fs::path d = fresh_dir("silent");
  write(d / "s.ini", "[logger]\noutput = 0\nfile = silent.log\n");
  ASSERT_EQ(log_cfg_read_section(nullptr, (d / "s.ini").c_str(), "logger"), 0);
  log_error("nothing");
  log_release();
  // With output 0 the open succeeds, but the file isn't even created.
  EXPECT_FALSE(fs::exists(d / "silent.log"));
}

}  // namespace
