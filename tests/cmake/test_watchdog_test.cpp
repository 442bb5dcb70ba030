// The test watchdog (test_watchdog.cpp), through this program run again as a child: armed by
// VEK_TEST_WATCHDOG, a test that outlives it gets its threads' stacks written and still ends as it
// would have; unarmed, nothing is written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The child's case: sleeps VEK_WATCHDOG_CHILD ms in a function whose name the stacks show.
__attribute__((noinline)) void SleepsWhereTheStacksShow(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(TestWatchdogChild, Sleeps) {
  const char* ms = std::getenv("VEK_WATCHDOG_CHILD");
  if (ms == nullptr) GTEST_SKIP() << "run by TestWatchdog as its child";
  SleepsWhereTheStacksShow(std::atoi(ms));
  std::printf("child: slept\n");
}

struct Outcome {
  std::string output;
  int status = -1;
};

// This program's sleeping case run as a child with the watchdog variable given (or not), its
// output and error together. (A one-second watchdog fires within either sleep.)
Outcome RunChild(const char* watchdog, int sleepMs) {
  Outcome out;
  std::string command = "VEK_WATCHDOG_CHILD=" + std::to_string(sleepMs) + " ";
  command += watchdog ? std::string("VEK_TEST_WATCHDOG=") + watchdog : std::string("VEK_TEST_WATCHDOG=");
  command += " /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=TestWatchdogChild.Sleeps 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.output.append(buffer, n);
  out.status = ::pclose(pipe);
  return out;
}

TEST(TestWatchdog, ArmedItWritesTheStacksAndTheTestGoesOn) {
  const Outcome armed = RunChild("1", 4000);
  ASSERT_TRUE(WIFEXITED(armed.status)) << armed.output;
  EXPECT_EQ(WEXITSTATUS(armed.status), 0) << armed.output;
  EXPECT_NE(armed.output.find("watchdog: the test still runs after 1 s"), std::string::npos) << armed.output;
  EXPECT_NE(armed.output.find("SleepsWhereTheStacksShow"), std::string::npos) << armed.output;
  EXPECT_NE(armed.output.find("watchdog: end of the stacks"), std::string::npos) << armed.output;
  EXPECT_NE(armed.output.find("child: slept"), std::string::npos) << armed.output;
}

TEST(TestWatchdog, UnarmedOrZeroItWritesNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), "0", "x"}) {
    const Outcome quiet = RunChild(value, 1500);
    SCOPED_TRACE(value ? value : "(empty)");
    EXPECT_TRUE(WIFEXITED(quiet.status) && WEXITSTATUS(quiet.status) == 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("watchdog:"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("child: slept"), std::string::npos) << quiet.output;
  }
}

}  // namespace
