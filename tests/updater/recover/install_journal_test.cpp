// The journalled swap of an installation's files and its recovery after an interruption at any
// step: the install is always wholly the old version or wholly the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "updater/recover/install_journal.h"
#include "tests/updater/testutil/files.h"

namespace fs = std::filesystem;
using updater::InstallFile;

namespace {

using updatertest::Put;
using updatertest::Slurp;

// The install's files, its work folder left out.
std::map<std::string, std::string> Tree(const std::string& root) { return updatertest::Tree(root, {"Temp"}); }

// An installed version 1 and a staged version 2 that changes two files, adds one and
// replaces the database (whose old hot journal lies beside it).
class InstallJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(app / "Vek", "vek 1");
    ::chmod((app / "Vek").c_str(), 0755);
    Put(app / "data/words.txt", "words 1");
    Put(app / "localdata/VEK.db", "db 1");
    Put(app / "localdata/VEK.db-journal", "hot journal of db 1");
    Put(app / "keep.txt", "not in the update");
    Put(stage / "Vek", "vek 2");
    ::chmod((stage / "Vek").c_str(), 0755);
    Put(stage / "data/words.txt", "words 2");
    Put(stage / "data/new/extra.txt", "extra 2");
    Put(stage / "VEK.db", "db 2");
    files = {{stage / "Vek", "Vek"},
             {stage / "data/words.txt", "data/words.txt"},
             {stage / "data/new/extra.txt", "data/new/extra.txt"},
             {stage / "VEK.db", "localdata/VEK.db"}};
    before = Tree(app.path());
    before.erase("localdata/VEK.db-journal");
    after = before;
    after["Vek"] = "vek 2";
    after["data/words.txt"] = "words 2";
    after["data/new/extra.txt"] = "extra 2";
    after["localdata/VEK.db"] = "db 2";
  }
  void TearDown() override { updater::installStepHook = nullptr; }

  testutil::ScratchDir app{"/tmp/vek-install-app-XXXXXX"};
  testutil::ScratchDir stage{"/tmp/vek-install-stage-XXXXXX"};
  std::vector<InstallFile> files;
  std::map<std::string, std::string> before, after;
};

}  // namespace

TEST_F(InstallJournalTest, ApplySwapsEveryFileAndLeavesNoTempOrJournal) {
  EXPECT_EQ(updater::ApplyInstall(app.path(), files), 0);
  EXPECT_EQ(Tree(app.path()), after);
  EXPECT_FALSE(fs::exists(app / "localdata/VEK.db-journal")) << "the old database's journal went with it";
  EXPECT_FALSE(fs::exists(updater::JournalPath(app.path())));
  struct stat st {};
  ASSERT_EQ(::stat((app / "Vek").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the program stays executable";
  EXPECT_TRUE(updater::RecoverInstall(app.path()));
  EXPECT_EQ(Tree(app.path()), after) << "nothing to recover";
}

TEST_F(InstallJournalTest, UnwritableOrOutsideTargetChangesNothing) {
  before["localdata/VEK.db-journal"] = "hot journal of db 1";
  // A copy that fails after others were made (a target under a file cannot be created).
  std::vector<InstallFile> blocked = files;
  blocked.push_back({stage / "Vek", "keep.txt/inner"});
  EXPECT_EQ(updater::ApplyInstall(app.path(), blocked), -3);
  EXPECT_EQ(Tree(app.path()), before) << "byte-identical, no temps";
  {
    updatertest::ScopedUnreplaceable readOnly(app / "data/words.txt");
    if (readOnly.made()) {
      EXPECT_EQ(updater::ApplyInstall(app.path(), files), -3);
      EXPECT_EQ(Tree(app.path()), before) << "a read-only target";
    } else {
      std::fprintf(stderr, "no unwritable file can be made here: the read-only target is not checked\n");
    }
  }
  for (const char* outside : {"../escape.txt", "/tmp/escape.txt", "data/../../escape.txt"}) {
    EXPECT_EQ(updater::ApplyInstall(app.path(), {{stage / "Vek", outside}}), -3) << outside;
  }
  EXPECT_FALSE(fs::exists(fs::path(app.path()).parent_path() / "escape.txt"));
  EXPECT_EQ(Tree(app.path()), before);
}

// A kill at each step (a child process running the apply is SIGKILLed by the step hook), then
// the recovery: before the journal's rename the old version stays, after it the new one is
// finished; a rerun then completes.
TEST_F(InstallJournalTest, RecoveryAfterAStopAtAnyStepLeavesOneWholeVersion) {
  struct Case {
    const char* step;
    int k;
    bool committed;
  } cases[] = {{"temp", 1, false}, {"temp", 3, false}, {"journal", 1, true}, {"rename", 1, true}, {"rename", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.k));
    for (const auto& [rel, text] : before) Put(app / rel, text);
    fs::remove_all(app / "data/new");
    fs::remove(app / "localdata/VEK.db-journal");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      updater::installStepHook = [&](const char* step, int k) {
        if (std::string(step) == c.step && k == c.k) ::raise(SIGKILL);
      };
      updater::ApplyInstall(app.path(), files);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";
    EXPECT_EQ(fs::exists(updater::JournalPath(app.path())), c.committed);
    ASSERT_TRUE(updater::RecoverInstall(app.path()));
    EXPECT_EQ(Tree(app.path()), c.committed ? after : before);
    EXPECT_FALSE(fs::exists(updater::JournalPath(app.path())));
    EXPECT_EQ(updater::ApplyInstall(app.path(), files), 0);
    EXPECT_EQ(Tree(app.path()), after);
  }
}

TEST(InstallJournalParseTest, OnlyAWholeJournalOfInsidePathsIsRead) {
  struct Case {
    std::string text;
    bool ok;
    std::size_t count;
  } cases[] = {
      {updater::JournalText({"Vek", "localdata/VEK.db"}), true, 2},
      {updater::JournalText({}), true, 0},
      {"VEKJOURNAL 1\nVek\n", false, 0},  // cut before its end
      {"", false, 0},
      {"VEKJOURNAL 2\nEND\n", false, 0},
      {"VEKJOURNAL 1\n../x\nEND\n", false, 0},
      {"VEKJOURNAL 1\n/etc/passwd\nEND\n", false, 0},
      {"VEKJOURNAL 1\ndata\\x\nEND\n", false, 0},
      {"VEKJOURNAL 1\n\nEND\n", false, 0},
      {"VEKJOURNAL 1\nVek\nEND\nmore\n", false, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> targets{"stale"};
    EXPECT_EQ(updater::ParseJournal(c.text, &targets), c.ok) << c.text;
    EXPECT_EQ(targets.size(), c.count) << c.text;
  }
}
