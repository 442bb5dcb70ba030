// The launcher started from another working folder starts the stand-in client beside it, in that
// folder; without a client it ends all the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win/file.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "updater/recover/install_journal.h"

namespace {

namespace fs = std::filesystem;

std::string ArgsFile(const std::string& folder) {
  if (!fs::exists(folder)) return {};
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Vek.", 0) == 0 && e.path().extension() == ".args") return e.path().string();
  }
  return {};
}

TEST(Guide, StartsTheClientBesideItFromAnotherFolder) {
  testutil::ScratchDir dir("/tmp/vek-guide-XXXXXX");
  const std::string prog = dir.path() + "/prog";
  fs::create_directories(prog);
  fs::create_directories(dir.path() + "/elsewhere");
  fs::copy_file(std::string(VEK_STAGE_DIR) + "/VEKGuide", prog + "/VEKGuide");
  fs::copy_file(std::string(VEK_TEST_BIN_DIR) + "/dummycompanion", prog + "/Vek");
  testutil::ScopedEnv lifetime("DUMMY_LIFETIME_MS", "10000");
  testutil::ScopedEnv record("DUMMY_RECORD_DIR", "");
  const DWORD guide = win::StartProcess(prog + "/VEKGuide", {}, dir.path() + "/elsewhere");
  ASSERT_NE(guide, 0u);
  EXPECT_TRUE(win::WaitForProcessExit(guide, 10000)) << "the launcher does not wait for the client";
  std::string args;
  for (int i = 0; i < 500 && (args = ArgsFile(prog)).empty(); ++i) ::usleep(10000);
  ASSERT_FALSE(args.empty()) << "the stand-in client recorded its start in its own folder";
  EXPECT_TRUE(ArgsFile(dir.path() + "/elsewhere").empty());
  const DWORD client = std::stoul(fs::path(args).stem().extension().string().substr(1));
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(client) + "/cwd"), fs::canonical(prog)) << "its working folder";
  ::kill(static_cast<pid_t>(client), SIGKILL);

  fs::remove(prog + "/Vek");
  const DWORD alone = win::StartProcess(prog + "/VEKGuide", {}, dir.path() + "/elsewhere");
  EXPECT_TRUE(win::WaitForProcessExit(alone, 10000)) << "no client: the launcher ends all the same";
}

// An installation killed after its commit point: the launcher rolls it forward before it starts
// the client.
TEST(Guide, CompletesACommittedInstallationFirst) {
  testutil::ScratchDir dir("/tmp/vek-guide-rec-XXXXXX");
  const std::string prog = dir.path();
  fs::copy_file(std::string(VEK_STAGE_DIR) + "/VEKGuide", prog + "/VEKGuide");
  win::WriteFileBytes(prog + "/words.txt", "old");
  win::WriteFileBytes(updater::TempPathOf(prog + "/words.txt"), "new");
  fs::create_directories(fs::path(updater::JournalPath(prog)).parent_path());
  win::WriteFileBytes(updater::JournalPath(prog), updater::JournalText({"words.txt"}));
  const DWORD guide = win::StartProcess(prog + "/VEKGuide", {}, prog);
  ASSERT_NE(guide, 0u);
  ASSERT_TRUE(win::WaitForProcessExit(guide, 10000));
  std::string text;
  ASSERT_TRUE(win::ReadFileBytes(prog + "/words.txt", &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(fs::exists(updater::JournalPath(prog)));
  EXPECT_FALSE(fs::exists(updater::TempPathOf(prog + "/words.txt")));
}

}  // namespace
