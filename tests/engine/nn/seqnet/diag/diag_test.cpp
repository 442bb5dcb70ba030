// The debug file log (through the library's start, stop and shutdown) and the memory tracking of
// the exported calls (through the call trace, with a scripted working-set reader).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/srconf.h"
#include "engine/nn/seqnet/diag/file_log.h"
#include "engine/nn/seqnet/diag/mem_trace.h"
#include "engine/nn/seqnet/seqnet_lib.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Points the configured home at a scratch directory while it lives. The old home is saved before
// the constructor's body changes it, and it is put back before the directory member is destroyed.
// The log folder is made here because the file log does not make missing folders.
struct home_for_test {
  testutil::ScratchDir dir{"/tmp/vek_seqnet_diag_XXXXXX"};
  std::string saved = cfg::srconf::instance().home();
  home_for_test() {
    std::filesystem::create_directories(dir / "log");
    cfg::srconf::instance().set_home((dir.path() + "/").c_str());
  }
  ~home_for_test() { cfg::srconf::instance().set_home(saved.c_str()); }
};

// Makes a handle whose name is the line expected in the debug file when it is stopped. The switch
// is passed as text, "1" or "0". The caller destroys the handle.
SeqnetHandle debug_handle(const char* name, const char* file, const char* on) {
  SeqnetHandle h = nullptr;
  EXPECT_EQ(seqnet::create(&h), 0);
  EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_sid", name), 0);
  EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_is_debug_on", on), 0);
  EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_debug_log_filename", file), 0);
  return h;
}

TEST(SeqnetDebugLog, StoppedHandlesNamesReachOnePlainFileInTheLogFolder) {
  home_for_test home;
  const std::string open = seqnet::FileLogSingleton::opening_banner();
  const std::string close = seqnet::FileLogSingleton::closing_banner();
  ASSERT_EQ(open.size(), 63u + 13u + 63u);
  ASSERT_EQ(seqnet::initialize(false), 0);
  // "../dbg.txt" names the same plain file as "dbg.txt": the parameter cannot leave the folder.
  SeqnetHandle a = debug_handle("first", "../dbg.txt", "1");
  SeqnetHandle b = debug_handle("second", "dbg.txt", "1");
  SeqnetHandle quiet = debug_handle("quiet", "unused.txt", "0");
  EXPECT_EQ(seqnet::stop(a), 0);
  EXPECT_EQ(seqnet::stop(b), 0);
  EXPECT_EQ(seqnet::stop(quiet), 0);
  // A second stop of the same handle writes its name again, which gives the third line of the
  // file. The quiet handle writes nothing, and its file is not even created.
  EXPECT_EQ(seqnet::stop(a), 0);
  // Written just before shutdown: the lines still come before the closing banner.
  ASSERT_EQ(seqnet::uninitialize(), 0);
  const std::string file = home.dir / "log/dbg.txt";
  EXPECT_EQ(testutil::ReadText(file), open + "first\nsecond\nfirst\n" + close);
  EXPECT_FALSE(std::filesystem::exists(home.dir / "dbg.txt"));
  EXPECT_FALSE(std::filesystem::exists(home.dir / "log/unused.txt"));
  // A second run appends: no second opening banner, a second closing one.
  ASSERT_EQ(seqnet::initialize(false), 0);
  // The handle was made during the first run and still works after a shutdown and a new start.
  EXPECT_EQ(seqnet::stop(b), 0);
  ASSERT_EQ(seqnet::uninitialize(), 0);
  EXPECT_EQ(testutil::ReadText(file), open + "first\nsecond\nfirst\n" + close + "second\n" + close);
  for (SeqnetHandle h : {a, b, quiet}) seqnet::destroy(h);
  // A path whose last part is ".." leaves no file name, so the result is empty. A backslash
  // separates folders just as a slash does.
  EXPECT_EQ(seqnet::debug_file_path("a/b/.."), "");
  EXPECT_EQ(seqnet::debug_file_path("dir\\x.txt"), cfg::srconf::instance().log_file("x.txt"));
}

// Drives the log directly, without the library's start and shutdown. The file is read after stop,
// which adds the closing banner; the failed open comes first, to show that the later line still
// arrives.
TEST(SeqnetDebugLog, AFileThatCannotBeOpenedLosesOnlyItsOwnLines) {
  home_for_test home;
  seqnet::FileLogSingleton& log = seqnet::FileLogSingleton::instance();
  log.start();
  log.write("lost\n", home.dir / "no-such-folder/x.txt");
  log.write("kept\n", home.dir / "log/kept.txt");
  log.stop();
  EXPECT_FALSE(std::filesystem::exists(home.dir / "no-such-folder"));
  EXPECT_EQ(testutil::ReadText(home.dir / "log/kept.txt"), std::string(seqnet::FileLogSingleton::opening_banner()) +
                                                               "kept\n" + seqnet::FileLogSingleton::closing_banner());
}

// The library log of the test program at a level mask, without prefixes.
struct level_log {
  testutil::ScratchDir dir{"/tmp/vek_seqnet_mem_XXXXXX"};
  // Writes a small settings file and reads it over a base configuration that names the same log
  // file. The level is a bit mask given as text.
  explicit level_log(const char* level) {
    testutil::WriteText(dir / "log.ini", "[logger]\nfile = " + dir / "seqnet.log" + "\nlevel = " + level + "\nstyle = 16\n");
    Log_Cfg_T base((dir / "seqnet.log").c_str(), "test");
    log_cfg_read_section(&base, (dir / "log.ini").c_str(), "logger");
  }
  ~level_log() { log_release(); }
  // Flushes first when there is a logger, so that lines still held in a buffer are in the file
  // before it is read.
  std::string text() {
    if (scom::module_logger()) log_flush(scom::module_logger());
    return testutil::ReadText(dir / "seqnet.log");
  }
};

// The reader hands out these values in turn and starts over after 16. g_next also counts the
// reads, so a test can tell that none took place.
std::int64_t g_script[16];
int g_next = 0;
std::int64_t scripted() { return g_script[g_next++ % 16]; }

// The report line of a path: name, count and KB in their columns.
std::string line(const std::string& name, int count, long kb) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-40s%- 10d%- 15ldKB\n", name.c_str(), count, kb);
  return buf;
}

TEST(SeqnetMemTrace, TrackedCallsAreSummedPerPathWhenTheInfoBitIsOn) {
  seqnet::set_working_set_reader(scripted);
  {
    // Mask 7 leaves out the bit worth 8 that mask 15 adds below. Each log lives in its own block,
    // so the first is released before the second is set up.
    level_log log("7");
    g_next = 0;
    seqnet::push_task(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(seqnet::MlpMemTrace::current(), nullptr) << "the default mask creates nothing";
    EXPECT_EQ(g_next, 0) << "nor reads the working set";
    seqnet::MlpMemTrace::report();
    EXPECT_EQ(log.text().find("KB\n"), std::string::npos);
  }
  {
    level_log log("15");
    // Two pushes growing 8 KiB each; a scope that gives 12 KiB back; a nested scope.
    const std::int64_t script[] = {100000, 108192, 200000, 208192, 50000, 37712, 0, 0, 4096, 4096 + 2048};
    // Each scope reads once on entry and once on exit. The two pushes grow by 8192 bytes each,
    // giving 16 KB over 2 calls; GiveBack goes from 50000 to 37712, which is -12 KB. Outer and
    // Inner both enter at 0, Inner leaves at 4096 and Outer at 6144, so Outer's 6 KB include
    // Inner's 4.
    std::copy(std::begin(script), std::end(script), g_script);
    g_next = 0;
    seqnet::push_task(nullptr, nullptr, nullptr, nullptr);
    seqnet::push_task(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(seqnet::MlpMemTrace::current(), nullptr);
    { seqnet::MlpMemScope back("GiveBack"); }
    {
      seqnet::MlpMemScope outer("Outer");
      { seqnet::MlpMemScope inner("Inner"); }
    }
    seqnet::MlpMemTrace::report();
    EXPECT_EQ(seqnet::MlpMemTrace::current(), nullptr) << "the report frees the tables";
    const std::string text = log.text();
    EXPECT_NE(text.find(line("SeqnetPushTask", 2, 16)), std::string::npos) << text;
    EXPECT_NE(text.find(line("GiveBack", 1, -12)), std::string::npos) << text;
    // The two lines are searched for as one string, so the nested path has to follow its parent
    // directly, with a dash before its name.
    EXPECT_NE(text.find(line("Outer", 1, 6) + line("-Inner", 1, 4)), std::string::npos) << text;
  }
  // Null brings back the real reader; the check below needs it, and later tests no longer get
  // scripted values.
  seqnet::set_working_set_reader(nullptr);
  EXPECT_GT(seqnet::working_set_bytes(), 0) << "the process's resident bytes";
}

}  // namespace
