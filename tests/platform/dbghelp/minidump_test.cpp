// Minidumps: a dump of the calling thread, and the fatal-signal filter writing one from a fault
// in a fresh copy of the test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/dbghelp/minidump.h"
#include "tests/platform/dbghelp/testutil/minidump_reader.h"
#include "platform/win/module.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/platform/win/testutil/fault.h"

namespace {

std::string g_dumpPath;

bool HasModule(const minidump_test::Dump& dump, const std::string& path) {
  for (const std::string& m : dump.modules())
    if (m == path) return true;
  return false;
}

TEST(MiniDump, CallingThreadWithStackModulesAndSystem) {
  win::PrepareMiniDumpWriter();
  testutil::ScratchDir dir("/tmp/vek-minidump-XXXXXX");
  const std::string path = dir / "own.dmp";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), fd, MiniDumpNormal, nullptr, nullptr, nullptr));
  ::close(fd);
  minidump_test::Dump dump(testutil::ReadText(path));
  ASSERT_TRUE(dump.valid());
  EXPECT_EQ(dump.stream_count(), 4u);
  EXPECT_FALSE(dump.has(MD_EXCEPTION_STREAM));
  EXPECT_EQ(dump.thread_id(), static_cast<std::uint32_t>(::syscall(SYS_gettid)));
  EXPECT_GT(dump.stack_size(), 0u);
  EXPECT_GE(dump.processors(), 1u);
  EXPECT_TRUE(HasModule(dump, ::GetModuleFilePath(nullptr)));
  EXPECT_TRUE(HasModule(dump, ::GetModuleFilePath(::GetModuleHandleFromAddress(
                                  reinterpret_cast<const void*>(&MiniDumpWriteDump)))));
}

TEST(MiniDump, RefusesAnotherProcessAndABadFile) {
  win::PrepareMiniDumpWriter();
  EXPECT_FALSE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), -1, MiniDumpNormal, nullptr, nullptr, nullptr));
  EXPECT_FALSE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()) + 1, 1, MiniDumpNormal, nullptr, nullptr, nullptr));
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), fd, MiniDumpNormal, nullptr, nullptr, nullptr));
  ::close(fd);
}

LONG WriteAndEnd(EXCEPTION_POINTERS* info) {
  const int fd = ::open(g_dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  MINIDUMP_EXCEPTION_INFORMATION ex;
  ex.ThreadId = static_cast<DWORD>(::syscall(SYS_gettid));
  ex.ExceptionPointers = info;
  const BOOL ok = MiniDumpWriteDump(nullptr, static_cast<DWORD>(::getpid()), fd, MiniDumpNormal, &ex, nullptr, nullptr);
  ::close(fd);
  ::_exit(ok ? 0 : 5);
}

LONG PassOn(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

using testutil::Fault;

TEST(MiniDumpDeathTest, FaultWritesTheSignalAndTheFaultingThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh copy of the program runs this case anew: it takes the path from the environment.
  std::optional<testutil::ScratchDir> dir;
  std::optional<testutil::ScopedEnv> env;
  if (const char* inherited = ::getenv("VEK_MINIDUMP_TEST_FILE")) {
    g_dumpPath = inherited;
  } else {
    dir.emplace("/tmp/vek-minidump-XXXXXX");
    g_dumpPath = *dir / "fault.dmp";
    env.emplace("VEK_MINIDUMP_TEST_FILE", g_dumpPath);
  }
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(WriteAndEnd);
        Fault();
      },
      ::testing::ExitedWithCode(0), "");
  minidump_test::Dump dump(testutil::ReadText(g_dumpPath));
  ASSERT_TRUE(dump.valid());
  EXPECT_TRUE(dump.has(MD_EXCEPTION_STREAM));
  EXPECT_EQ(dump.signal(), static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_EQ(dump.fault_address(), 0u);
  EXPECT_GT(dump.stack_size(), 0u);
  EXPECT_NE(dump.rip(), 0u);
  EXPECT_NE(dump.rsp(), 0u);
  EXPECT_TRUE(HasModule(dump, ::GetModuleFilePath(nullptr)));
}

TEST(MiniDumpDeathTest, AFilterThatPassesOnLeavesTheSignalToTheHandlerBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGABRT, SIG_DFL);
        SetUnhandledExceptionFilter(PassOn);
        ::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
