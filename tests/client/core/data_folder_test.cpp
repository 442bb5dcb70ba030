// The data folder, file helpers, image cache names, result XML clean-up and the updater refresh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/paper_root_record.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/string_util.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/vek_global.h"

namespace {

using namespace jobs_test;
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
    // A failed copy of the updater ends the updater by name: here that would reach processes
    // this test never started, so no process is seen.
    CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
  }
  void TearDown() override {
    CompanionPrograms::SetProcessFilterForTest(nullptr);
    AppPaths::SetAppDirectoryForTest("");
  }
  LogCapture log_;
  Scratch app_;
};

TEST_F(FilesTest, DataFolderIsMadeUnderThePerUserFolderAndKeptWhenUsable) {
  Scratch home;
  ScopedEnv data("XDG_DATA_HOME", home.path());
  CString name = DataFolder::GetDataFolderName(false);
  EXPECT_EQ(name, "74656D705F74656D705F74656D705F74002");

  ProgramConfigRecord config;
  DataFolder::InitDataFolder(config, false);
  std::string expected = home.path() + "/Vek\\" + name.GetString() + "\\";
  EXPECT_EQ(config.Get().dataFolder, expected.c_str());
  EXPECT_TRUE(fs::is_directory(home.path() + "/Vek/" + name.GetString()));
  // The item windows find the unpacked papers there, unless the run's paper root is set.
  const CString unpacked = (home.path() + "/Vek\\" + name.GetString()).c_str();
  EXPECT_EQ(PaperRootRecord().Folder(config.Get().dataFolder), unpacked);
  EXPECT_EQ(PaperRootRecord::FolderOf(nullptr, config.Get().dataFolder), unpacked)
      << "no record handed: the same default";
  EXPECT_EQ(PaperRootRecord::FolderOf(nullptr, ""), (app_.path() + "\\Paper").c_str()) << "no data folder yet";
  PaperRootRecord set;
  set.Set("/srv/papers");
  EXPECT_EQ(PaperRootRecord::FolderOf(&set, config.Get().dataFolder), "/srv/papers");

  fs::create_directories(home.path() + "/Vek/" + name.GetString() + "/common");
  DataFolder::InitDataFolder(config, false);
  EXPECT_EQ(config.Get().dataFolder, expected.c_str()) << "existing, writable, with a writable common";
}

// A run on the test service keeps its data apart: the folder's name follows the switch it is given.
TEST_F(FilesTest, TestVersionRunUsesItsOwnDataFolder) {
  Scratch home;
  ScopedEnv data("XDG_DATA_HOME", home.path());
  const CString name = DataFolder::GetDataFolderName(true);
  EXPECT_EQ(name, "74656D705F74656D705F74656D705F74001");
  ProgramConfigRecord config;
  DataFolder::InitDataFolder(config, true);
  EXPECT_EQ(config.Get().dataFolder, (home.path() + "/Vek\\" + name.GetString() + "\\").c_str());
  EXPECT_FALSE(fs::exists(home.path() + "/Vek/" + DataFolder::GetDataFolderName(false).GetString()));
}

// A candidate the user cannot write leaves the program's own temp folder in force. Root writes
// anywhere, so the check runs in a child that has become another user.
TEST_F(FilesTest, ReadOnlyDataFolderFallsBackToTheProgramTemp) {
  Scratch home;
  fs::create_directories(home.path() + "/Vek/" + std::string(DataFolder::GetDataFolderName(false).GetString()));
  ::chmod((home.path() + "/Vek/" + DataFolder::GetDataFolderName(false).GetString()).c_str(), 0500);
  bool root = ::getuid() == 0;
  if (root) {
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ::chown(e.path().c_str(), 65534, 65534);
    ::chown(home.path().c_str(), 65534, 65534);
  }
  ScopedEnv data("XDG_DATA_HOME", home.path());
  std::string expected = app_.path() + "\\temp";
  EXPECT_EXIT(
      {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ProgramConfigRecord config;
        DataFolder::InitDataFolder(config, false);
        ::_exit(config.Get().dataFolder == expected.c_str() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FilesTest, FileAndFolderHelpers) {
  EXPECT_FALSE(DataFolder::IsPathWritable((app_ / "missing").c_str()));
  EXPECT_TRUE(DataFolder::IsPathWritable(app_.path().c_str()));
  EXPECT_TRUE(fs::is_empty(app_.path())) << "the probe file is removed";

  EXPECT_TRUE(LocalFiles::CreateDirectoryTree((app_.path() + "\\a\\b\\c\\").c_str()));
  EXPECT_TRUE(LocalFiles::DirectoryExists((app_.path() + "\\a\\b\\c").c_str()));
  EXPECT_FALSE(LocalFiles::CreateDirectoryTree(""));
  EXPECT_FALSE(LocalFiles::CreateDirectoryTree(CString('x', 300)));

  WriteFile(app_ / "z.bin", std::string("ab\0cd", 5));
  EXPECT_EQ(LocalFiles::ReadFileText((app_ / "z.bin").c_str()), "ab");
  // A file that cannot be opened reads empty, with an ERROR line of the log and nothing printed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(LocalFiles::ReadFileText((app_ / "none").c_str()), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log_.Text().find("Open file fail"), std::string::npos);
  EXPECT_EQ(LocalFiles::GetFileSize((app_ / "z.bin").c_str()), 5);
  EXPECT_EQ(LocalFiles::GetFileSize((app_ / "none").c_str()), 0);
  EXPECT_TRUE(LocalFiles::FileExists((app_ / "z.bin").c_str()));
  EXPECT_FALSE(LocalFiles::FileExists(app_.path().c_str()));

  EXPECT_FALSE(DataFolder::CheckDatabaseFile());
  EXPECT_NE(log_.Text().find("localdata\\VEK.db not found"), std::string::npos);
  WriteFile(app_ / "localdata/VEK.db", "");
  EXPECT_TRUE(DataFolder::CheckDatabaseFile());
}

TEST_F(FilesTest, NamesFromUrlsAndImageCachePaths) {
  const std::string md5(32, 'a');
  EXPECT_EQ(DataFolder::GetMd5FromUrl(("http://h/p/" + md5 + ".zip?x=1").c_str(), ".zip"), md5.c_str());
  EXPECT_EQ(DataFolder::GetMd5FromUrl(("http://h/p/" + std::string(20, 'b') + ".zip").c_str(), ".zip"), "");
  EXPECT_EQ(DataFolder::GetMd5FromUrl("no-slash.zip", ".zip"), "");

  CString folder = (app_.path() + "\\temp\\ImageFile").c_str();
  struct Case {
    const char* url;
    const char* tail;  // what follows the digest name
  } cases[] = {
      {"http://h/a/b.PNG", ".png"},
      {"http://h/a/b.jpeg", ""},
      {"http://h/a.b/cdefgh", ""},
      {"http://h/a/b.gif", ".gif"},
      {"http://h/a/b.\\x", ""},  // an extension that is not plain is left off
      {"http://h/a/b.a/b", ""},
  };
  for (const Case& c : cases) {
    CString lower = c.url;
    lower.MakeLower();
    CString expected = folder + "\\" + CStringUtil::Md5Hex(lower) + c.tail;
    EXPECT_EQ(DataFolder::GetImageCachePath(c.url, false, ""), expected) << c.url;
  }
  EXPECT_TRUE(fs::is_directory(app_ / "temp/ImageFile"));
  // A digest-length name holding separators never becomes the file name.
  std::string crafted = "..\\..\\..\\..\\evil.exe" + std::string(12, 'a');
  ASSERT_EQ(crafted.size(), 32u);
  EXPECT_EQ(DataFolder::GetMd5FromUrl(("http://h/i/" + crafted + ".png").c_str(), ".png"), "");
  EXPECT_EQ(DataFolder::GetImageCachePath(("http://h/i/" + md5 + ".png").c_str(), true, ".png"),
            folder + "\\" + md5.c_str() + ".png");
}

// A fresh installation has no userdata folder: the result folder is made with it (the result
// files of the uploads are written there).
TEST_F(FilesTest, TheResultFolderIsMadeOnAFreshInstallation) {
  ASSERT_FALSE(fs::exists(app_ / "userdata"));
  DataFolder::EnsureUserXmlFolder();
  EXPECT_TRUE(fs::is_directory(app_ / "userdata/XML"));
}

TEST_F(FilesTest, CleanUserXmlKeepsPendingNamesAndNeedsTheQueue) {
  WriteFile(app_ / "userdata/XML/keep.xml", "k");
  WriteFile(app_ / "userdata/XML/old.xml", "o");
  WriteFile(app_ / "userdata/XML/sub/older.xml", "o");

  DataFolder::CleanUserXml(JobServices::Tables());  // no queue: nothing can be told apart, nothing removed
  EXPECT_TRUE(fs::exists(app_ / "userdata/XML/old.xml"));

  JobServices services;
  services.tables.getPendingXmlPaths = [](std::vector<CString>& names) {
    names = {" keep.xml ", "  "};
    return true;
  };
  DataFolder::CleanUserXml(services.tables);
  EXPECT_TRUE(fs::exists(app_ / "userdata/XML/keep.xml"));
  EXPECT_FALSE(fs::exists(app_ / "userdata/XML/old.xml"));
  EXPECT_TRUE(fs::exists(app_ / "userdata/XML/sub/older.xml")) << "names are removed from the folder itself";
  EXPECT_TRUE(fs::is_directory(app_ / "userdata/XML"));
}

TEST_F(FilesTest, UpdaterIsReplacedOnlyAfterItsSignatureCheck) {
  Scratch data;
  WriteFile(data / "common/VekUpdate", "new updater");
  WriteFile(app_ / "VekUpdate", "old updater");

  struct Case {
    const char* name;
    int verifier;  // -1 none, 0 refuses, 1 accepts
    const char* expected;
  } cases[] = {{"no verifier", -1, "old updater"}, {"refusing", 0, "old updater"}, {"accepting", 1, "new updater"}};
  for (const Case& c : cases) {
    JobServices services;
    CString checked;
    if (c.verifier >= 0) {
      services.papers.verifyUpdaterPackage = [&checked, c](const CString& path) {
        checked = path;
        return c.verifier == 1;
      };
    }
    DataFolder::UpdateVekUpdate(data.path().c_str(), services.papers);
    EXPECT_EQ(ReadFile(app_ / "VekUpdate"), c.expected) << c.name;
    if (c.verifier >= 0) {
      // The check reads a copy in this user's private folder, removed afterwards.
      EXPECT_EQ(checked.Find((win::TempFolder() + "/updater-").c_str()), 0) << c.name;
      EXPECT_EQ(checked.Right(14), "/VekUpdate.exe") << c.name;
      EXPECT_FALSE(win::PathExists(checked.GetString())) << c.name;
    }
  }
  EXPECT_EQ(log_.Count("UpdateVekUpdate: no signature check available"), 1u);
  EXPECT_EQ(log_.Count("failed its signature check"), 1u);
}

// The data folder's updater may change after its check (another program writing there): what
// is installed is the copy that was checked, with its signature beside it.
TEST_F(FilesTest, TheCheckedCopyOfTheUpdaterIsTheOneInstalled) {
  Scratch data;
  WriteFile(data / "common/VekUpdate", "signed updater");
  WriteFile(data / "common/VekUpdate.exe.sig", "signature");
  WriteFile(app_ / "VekUpdate", "old updater");
  JobServices services;
  services.papers.verifyUpdaterPackage = [&data](const CString& path) {
    // As the installed check: the program "X.exe" may be the file "X", its signature "X.exe.sig".
    std::string program = win::ResolvePath(path.GetString());
    if (!win::PathExists(program)) program = win::ResolvePath(path.Left(path.GetLength() - 4).GetString());
    const bool good = ReadFile(program) == "signed updater" &&
                      ReadFile(win::ResolvePath((path + ".sig").GetString())) == "signature";
    WriteFile(data / "common/VekUpdate", "changed after the check");
    return good;
  };
  DataFolder::UpdateVekUpdate(data.path().c_str(), services.papers);
  EXPECT_EQ(ReadFile(app_ / "VekUpdate"), "signed updater");
}

TEST_F(FilesTest, TestIniAndCommonZips) {
  EXPECT_EQ(DataFolder::GetTestIniValue("test", "http_port"), "");
  WriteFile(app_ / "test.ini", "[test]\nhttp_port = 8080 \n");
  EXPECT_EQ(DataFolder::GetTestIniValue("test", "http_port"), "8080");

  WriteFile(app_ / "temp/pc_set_common.zip", "z");
  WriteFile(app_ / "temp/pc_set_video_common.zip", "z");
  ProgramConfigRecord config;
  DataFolder::RemoveCommonZips(config);
  EXPECT_EQ(config.Get().commonPackageName, "pc_set_video_common");
  EXPECT_FALSE(fs::exists(app_ / "temp/pc_set_common.zip"));
  EXPECT_FALSE(fs::exists(app_ / "temp/pc_set_video_common.zip"));
}

}  // namespace
