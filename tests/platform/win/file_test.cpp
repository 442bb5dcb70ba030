/*
 * Exercises the file layer that takes Windows-style paths and calls on a case-sensitive file
 * system. Tests build a scratch folder with exact names, reach it through backslashes or other
 * letter case, then check the result under the exact name, so a second entry differing only in
 * case would show up. Failures are judged by the return value and by GetLastError, which has to be
 * read before another call can change it. The folder tests steer their bases through environment
 * variables.
 */
#include "platform/win/file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/platform/win/testutil/winsys.h"

using winsys_test::ReadText;
using winsys_test::ScopedEnv;
using winsys_test::ScratchDir;
using winsys_test::WriteText;

// Backslashes become slashes and runs collapse to one, except that a leading run keeps two for
// share names: "///x" gives "//x". A trailing slash survives.
TEST(NormalizePath, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Layout\\Foo.xml", "Layout/Foo.xml"},
      {"a\\\\b//c", "a/b/c"},
      {"\\\\server\\share", "//server/share"},
      {"///x", "//x"},
      {"/a/b/", "/a/b/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win::NormalizePath(c.in), c.out) << c.in;
}

TEST(ResolvePath, FindsPathInAnotherCase) {
  ScratchDir d;
  WriteText(d / "layout/foo.xml", "x");
  EXPECT_EQ(win::ResolvePath(d.path() + "\\Layout\\Foo.xml"), d / "layout/foo.xml");
  EXPECT_TRUE(win::IsRegularFile(d.path() + "/LAYOUT/FOO.XML"));
  std::string got;
  ASSERT_TRUE(win::ReadFileBytes(d.path() + "\\Layout\\Foo.xml", &got));
  EXPECT_EQ(got, "x");
  // Nothing matches: the normalised path comes back unchanged.
  EXPECT_EQ(win::ResolvePath(d.path() + "\\Layout\\Bar.xml"), d.path() + "/Layout/Bar.xml");
  EXPECT_FALSE(win::PathExists(d.path() + "/Layout/Bar.xml"));
}

TEST(ResolvePath, PrefersExactNameOverOtherCases) {
  ScratchDir d;
  WriteText(d / "Skin/a.png", "upper");
  WriteText(d / "skin/a.png", "lower");
  // Both folders exist, so the exact "skin" must win before "A.PNG" falls back to "a.png"; the
  // next line mirrors this for "Skin".
  EXPECT_EQ(win::ResolvePath(d / "skin/A.PNG"), d / "skin/a.png");
  EXPECT_EQ(win::ResolvePath(d / "Skin/A.png"), d / "Skin/a.png");
}

TEST(Files, WriteReplacesExistingFileInAnotherCaseAndKeepsMode) {
  ScratchDir d;
  WriteText(d / "Config/App.ini", "old");
  ::chmod((d / "Config/App.ini").c_str(), 0600);
  ASSERT_TRUE(win::WriteFileBytes(d.path() + "\\config\\app.ini", "new"));
  EXPECT_EQ(ReadText(d / "Config/App.ini"), "new");
  // The write must land in the existing "Config" rather than create a lower-case twin beside it.
  EXPECT_FALSE(std::filesystem::exists(d / "config"));
  struct stat st;
  ASSERT_EQ(::stat((d / "Config/App.ini").c_str(), &st), 0);
  // The 0600 set before the write must survive the replacement, or a private file could become
  // readable by others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  EXPECT_EQ(win::ListFolder(d / "Config"), std::vector<std::string>{"App.ini"});
}

TEST(Files, WriteIntoMissingFolderFails) {
  ScratchDir d;
  EXPECT_FALSE(win::WriteFileBytes(d / "nope/file.txt", "x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, CreateDirectoriesReusesFoldersInAnotherCase) {
  ScratchDir d;
  std::filesystem::create_directories(d / "log");
  ASSERT_TRUE(win::CreateDirectories(d.path() + "\\Log\\2024\\May"));
  EXPECT_TRUE(std::filesystem::is_directory(d / "log/2024/May"));
  EXPECT_FALSE(std::filesystem::exists(d / "Log"));
  WriteText(d / "file", "x");
  // An existing plain file at the path is a failure, unlike an existing folder.
  EXPECT_FALSE(win::CreateDirectories(d / "file"));
}

TEST(Files, ListFolderMatchesIgnoringCaseInByteOrder) {
  ScratchDir d;
  for (const char* n : {"b.XML", "a.xml", "c.txt", "noext"}) WriteText(d / n, "");
  EXPECT_EQ(win::ListFolder(d.path(), "*.xml"), (std::vector<std::string>{"a.xml", "b.XML"}));
  // "?.*" needs one character and then a dot, which leaves out "noext"; "*.*" below follows the
  // Windows habit of matching names without a dot too, hence 4.
  EXPECT_EQ(win::ListFolder(d.path(), "?.*"), (std::vector<std::string>{"a.xml", "b.XML", "c.txt"}));
  EXPECT_EQ(win::ListFolder(d.path(), "*.*").size(), 4u);
  EXPECT_TRUE(win::ListFolder(d / "missing").empty());
}

TEST(Files, WindowsShapedCalls) {
  ScratchDir d;
  WriteText(d / "a.txt", "A");
  WriteText(d / "b.txt", "B");
  // TRUE means fail if the target exists. With FALSE below, "B.TXT" resolves to "b.txt" and
  // overwrites it.
  EXPECT_FALSE(CopyFile((d / "A.TXT").c_str(), (d / "b.txt").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFile((d / "A.TXT").c_str(), (d / "B.TXT").c_str(), FALSE));
  EXPECT_EQ(ReadText(d / "b.txt"), "A");

  EXPECT_FALSE(MoveFile((d / "a.txt").c_str(), (d / "b.txt").c_str()));  // never replaces
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFile((d / "a.txt").c_str(), (d / "c.txt").c_str()));
  EXPECT_EQ(ReadText(d / "c.txt"), "A");

  EXPECT_TRUE(CreateDirectory((d / "sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory((d / "SUB").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory((d / "x/y").c_str(), nullptr));
  // A missing parent gives a different code from an existing folder, so callers can tell the two
  // apart.
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // DeleteFile refuses a folder, so "sub" is still there for RemoveDirectory.
  EXPECT_FALSE(DeleteFile((d / "sub").c_str()));
  EXPECT_TRUE(RemoveDirectory((d / "Sub").c_str()));

  EXPECT_TRUE(DeleteFile((d / "C.txt").c_str()));
  EXPECT_FALSE(DeleteFile((d / "c.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Unlike DeleteFile, this counts a missing file as success.
  EXPECT_TRUE(win::RemoveFile(d / "c.txt"));  // already gone
}

TEST(Files, GetTempPathReportsNeededSize) {
  ScratchDir d;
  ScopedEnv env("TMPDIR", d.path());
  std::string expected = d.path() + "/vek-tmp-" + std::to_string(::geteuid()) + "/";
  char small[4];
  // When the buffer is too small the result counts the terminating null; on success it doesn't, so
  // a result below the buffer size means the path was written.
  EXPECT_EQ(GetTempPath(sizeof small, small), expected.size() + 1);
  char buf[4096];
  ASSERT_EQ(GetTempPath(sizeof buf, buf), expected.size());
  EXPECT_EQ(std::string(buf), expected);
}

TEST(UserFolders, PrivateAndUnderTheirBase) {
  ScratchDir d;
  ScopedEnv data("XDG_DATA_HOME", d / "data");
  ScopedEnv run("XDG_RUNTIME_DIR", d.path());
  ScopedEnv tmp("TMPDIR", d / "tmp");
  std::filesystem::create_directories(d / "tmp");
  // The folder calls run while this array is initialised, so the variables and the "tmp" base must
  // be set up first. "data" is not made here: UserDataFolder has to create it.
  struct Case {
    std::string got, want;
  } cases[] = {
      {win::UserDataFolder(), d / "data/Vek"},
      {win::UserRuntimeFolder(), d / "vek"},
      {win::TempFolder(), d / ("tmp/vek-tmp-" + std::to_string(::geteuid()))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want);
    struct stat st;
    // lstat doesn't follow links, so a link in the folder's place would show its own mode and fail
    // the check.
    ASSERT_EQ(::lstat(c.want.c_str(), &st), 0) << c.want;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.want;
  }
}

TEST(UserFolders, LooseModeTightenedAndLinkRefused) {
  ScratchDir d;
  ScopedEnv run("XDG_RUNTIME_DIR", d.path());
  std::filesystem::create_directories(d / "vek");
  ::chmod((d / "vek").c_str(), 0755);
  EXPECT_EQ(win::UserRuntimeFolder(), d / "vek");
  struct stat st;
  ASSERT_EQ(::stat((d / "vek").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ScopedEnv data("XDG_DATA_HOME", d / "data");
  std::filesystem::create_directories(d / "data");
  std::filesystem::create_directories(d / "elsewhere");
  std::filesystem::create_directory_symlink(d / "elsewhere", d / "data/Vek");
  // A link in place of the final folder is refused with an empty path, even though its target is
  // an ordinary folder of the same user.
  EXPECT_EQ(win::UserDataFolder(), "");
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Files, FindFirstFileWalksAFolderInOrder) {
  ScratchDir d;
  WriteText(d / "Skin/b.xml", "12345");
  WriteText(d / "Skin/A.XML", "");
  WriteText(d / "Skin/c.png", "");
  std::filesystem::create_directories(d / "Skin/sub.xml");
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile((d.path() + "\\skin\\*.xml").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // FindFirstFile has already filled in the first match, so it is stored before the loop asks for
  // the next.
  std::vector<std::string> names{data.cFileName};
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  while (FindNextFile(h, &data)) {
    names.push_back(data.cFileName);
    if (names.back() == "b.xml") {
      EXPECT_EQ(data.nFileSizeLow, 5u);
    }
    if (names.back() == "sub.xml") {
      EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  }
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  // Byte order puts 'A' (0x41) before 'b' (0x62). The pattern also matches the folder "sub.xml",
  // so callers must check the attribute.
  EXPECT_EQ(names, (std::vector<std::string>{"A.XML", "b.xml", "sub.xml"}));
  EXPECT_TRUE(FindClose(h));
  // The first close ends the handle, so a second one reports failure.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(FindFirstFile((d / "Skin/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(GetFileAttributes((d / "SKIN").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes((d / "skin/C.PNG").c_str()) & FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributes((d / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
}
