// The tests' scratch folders: removed with their contents at the end of their scope, and also
// when a process ends with std::exit before their destructors ran (a case run in a fresh copy of
// the program); a forked child's exit leaves its parent's folders alone.
#include "tests/platform/win/testutil/scratch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, ScopeEndRemovesTheFolderWithItsFiles) {
  std::string path;
  {
    testutil::ScratchDir dir("/tmp/vek-scratch-test-XXXXXX");
    path = dir.path();
    testutil::WriteText(dir / "a/b.txt", "x");
    ASSERT_TRUE(fs::exists(path + "/a/b.txt"));
  }
  EXPECT_FALSE(fs::exists(path));
}

// A bare file name (a bench's `--out result.tsv`) is written in the current folder: it has no
// folder to make, and making the empty one threw.
TEST(ScratchDir, ABareFileNameIsWrittenInTheCurrentFolder) {
  testutil::ScratchDir dir("/tmp/vek-scratch-test-XXXXXX");
  const fs::path was = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_NO_THROW(testutil::WriteText("bare.txt", "x"));
  fs::current_path(was);
  EXPECT_EQ(testutil::ReadText(dir / "bare.txt"), "x");
}

// The folder's path is written where the parent finds it; the case's process then ends without
// unwinding, as a case run by the engine tests' fresh copies does.
void MakeFolderAndExit(const std::string& note) {
  auto* dir = new testutil::ScratchDir("/tmp/vek-scratch-test-XXXXXX");  // never destroyed
  testutil::WriteText(dir->path() + "/held", "x");
  testutil::WriteText(note, dir->path());
  std::exit(0);
}

TEST(ScratchDir, AFolderLeftAtExitIsRemoved) {
  // The fresh copy runs this case from its start: it takes the parent's note path from the
  // environment.
  testutil::ScratchDir notes("/tmp/vek-scratch-notes-XXXXXX");
  const char* given = std::getenv("VEK_SCRATCH_TEST_NOTE");
  const std::string note = given ? std::string(given) : notes / "path";
  testutil::ScopedEnv env("VEK_SCRATCH_TEST_NOTE", note);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MakeFolderAndExit(note), ::testing::ExitedWithCode(0), "");
  const std::string left = testutil::ReadText(note);
  ASSERT_FALSE(left.empty());
  EXPECT_FALSE(fs::exists(left)) << left;
}

TEST(ScratchDir, AForkedChildsExitKeepsTheParentsFolders) {
  testutil::ScratchDir mine("/tmp/vek-scratch-test-XXXXXX");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) std::exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(mine.path()));
}

}  // namespace
