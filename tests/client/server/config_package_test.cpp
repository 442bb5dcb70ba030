// The configuration package of the active item against the fake file host: installed files,
// the package kept by its digest (any letter case), the earlier-place migration, packages
// missing files, and no address.
#include <unistd.h>

#include <cctype>

#include "client/core/program_config.h"
#include "client/core/md5.h"
#include "client/db/resource_util.h"
#include "client/server/config_package.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/zip_maker.h"
#include "tools/fakeservice/file_host.h"

namespace {

// The tests hand DownloadConfig a package through the current row and then compare the places it
// installs to: load, the data folder, skin and skin/assist. The zip and its unpacked copy are
// looked for under temp.
class ConfigPackageTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    data_ = dir_ + "/data";
    win::CreateDirectories(data_);
    win::CreateDirectories(dir_ + "/temp");
    win::CreateDirectories(dir_ + "/load");
    win::CreateDirectories(dir_ + "/skin/assist");
    // Only the data folder is passed through the configuration; the other folders are made
    // directly under dir_, where the tests look for the results.
    serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = data_.c_str(); });
  }
  void TearDown() override {
    // Stopped first, since files_ was built on this server and is destroyed after the teardown.
    server_.Stop();
    NetFixture::TearDown();
  }
  // Serves the package under its digest and makes it the active item's configuration package.
  std::string Serve(const std::string& bytes, bool upper = false) {
    std::string title = Cmd5Util::MD5(bytes.data(), false, bytes.size());
    for (char& c : title) c = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    path_ = "/cfg/" + title + ".zip";
    const std::string url = files_.AddFile(path_, bytes);
    ResourceRow row;
    row.ConfigUrl = url.c_str();
    // DownloadConfig takes no address of its own, so this row is how the URL reaches it.
    resourceRows_.SetCurrentUserInfo(row);
    return url;
  }
  // config.ini and the assist image are always packed; the flags leave out the grading page or the
  // startup image, to test a package that lacks them.
  std::string Package(bool withGrading = true, bool withStartup = true) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"config.ini", "[UIConfig]\nVersionDesc=new\n"}, {"Bg_Assist_Copyright_Frame.png", "assist"}};
    if (withGrading) entries.emplace_back("Grading.html", "<grading>");
    if (withStartup) entries.emplace_back("Bg_Startup_2.png", "startup");
    return testutil::MakeZipBytes(dir_, entries);
  }
  static void Put(const std::string& path, const std::string& bytes) {
    win::CreateDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(win::WriteFileBytes(path, bytes)) << path;
  }
  // An unreadable file gives "<missing>", so a failed comparison tells an absent file from an
  // empty one.
  static std::string Read(const std::string& path) {
    std::string bytes;
    return win::ReadFileBytes(path, &bytes) ? bytes : "<missing>";
  }

  std::string data_;
  std::string path_;
  fake::FileHost files_{server_};
};

TEST_F(ConfigPackageTest, InstallsTheFourFilesAndKeepsTheUnpackedCopies) {
  Put(dir_ + "/temp/config/stale.txt", "old");
  Serve(Package());
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_EQ(files_.DownloadCount(path_), 1);
  EXPECT_EQ(Read(dir_ + "/load/Grading.html"), "<grading>");
  EXPECT_EQ(Read(data_ + "/config.ini"), "[UIConfig]\nVersionDesc=new\n");
  EXPECT_EQ(Read(dir_ + "/skin/Bg_Startup_2.png"), "startup");
  EXPECT_EQ(Read(dir_ + "/skin/assist/Bg_Assist_Copyright_Frame.png"), "assist");
  // The unpacked file is still there after the install, so files are copied out of temp/config and
  // not moved.
  EXPECT_EQ(Read(dir_ + "/temp/config/Grading.html"), "<grading>");
  EXPECT_FALSE(win::PathExists(dir_ + "/temp/config/stale.txt")) << "the unpack folder is rebuilt";
}

// Two runs against one address: the first finds a matching zip and must not download, the second
// finds other bytes under the same name and must.
TEST_F(ConfigPackageTest, APackageOnDiskWithAnUpperCaseDigestNameIsNotFetchedAgain) {
  const std::string package = Package();
  Serve(package, true);
  // The same bytes as the served package, while the URL carries the digest in capitals; the match
  // has to ignore letter case.
  Put(dir_ + "/temp/config.zip", package);
  // Three different texts show which config.ini wins: the one from the earlier place replaces the
  // installed one, and the unpacked one is dropped.
  Put(dir_ + "/config/config.ini", "earlier place");
  Put(dir_ + "/temp/config/config.ini", "unpacked");
  Put(data_ + "/config.ini", "installed");
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_EQ(files_.DownloadCount(path_), 0);
  EXPECT_EQ(Read(data_ + "/config.ini"), "earlier place") << "the earlier place moves to the data folder";
  EXPECT_FALSE(win::PathExists(dir_ + "/config/config.ini"));
  EXPECT_FALSE(win::PathExists(dir_ + "/temp/config/config.ini"));
  EXPECT_FALSE(win::PathExists(dir_ + "/load/Grading.html")) << "nothing unpacked or installed";

  // The address has not changed, but these bytes no longer hash to the digest in it, so the
  // package is downloaded and overwrites the file.
  Put(dir_ + "/temp/config.zip", "another package");
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_EQ(files_.DownloadCount(path_), 1) << "a package whose digest no longer matches is fetched";
  EXPECT_EQ(Read(dir_ + "/temp/config.zip"), package);
}

TEST_F(ConfigPackageTest, ATempFolderInCapitalsIsTheTempFolder) {
  // Only the capitalised folder may exist, or an exact match on "temp" would prove nothing. rmdir
  // removes an empty folder only, and SetUp puts nothing into this one.
  win::RemoveFile(dir_ + "/temp");
  ::rmdir((dir_ + "/temp").c_str());
  win::CreateDirectories(dir_ + "/Temp/crash");
  Serve(Package());
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_EQ(Read(data_ + "/config.ini"), "[UIConfig]\nVersionDesc=new\n");
  EXPECT_TRUE(win::PathExists(dir_ + "/Temp/config.zip"));
}

// The two files left out are treated differently: an installed grading page is removed, whereas an
// installed startup image stays. The files that are in the package are installed as usual.
TEST_F(ConfigPackageTest, MissingFilesInThePackage) {
  Put(dir_ + "/load/Grading.html", "old grading");
  Put(dir_ + "/skin/Bg_Startup_2.png", "old startup");
  Serve(Package(false, false));
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_FALSE(win::PathExists(dir_ + "/load/Grading.html")) << "no scoring page in the package removes it";
  EXPECT_EQ(Read(dir_ + "/skin/Bg_Startup_2.png"), "old startup");
  EXPECT_EQ(Read(data_ + "/config.ini"), "[UIConfig]\nVersionDesc=new\n");
  EXPECT_EQ(Read(dir_ + "/skin/assist/Bg_Assist_Copyright_Frame.png"), "assist");
}

TEST_F(ConfigPackageTest, NoAddressOrAFailedDownloadChangesNothing) {
  Put(data_ + "/config.ini", "installed");
  // A default row carries no ConfigUrl, which is the case without an address.
  resourceRows_.SetCurrentUserInfo(ResourceRow());
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_FALSE(win::PathExists(dir_ + "/temp/config.zip"));
  EXPECT_EQ(Read(data_ + "/config.ini"), "installed");

  ResourceRow row;
  // The address is well formed, but the host was given no file for it, so the download is tried
  // and fails. That temp/config does not exist afterwards shows that unpacking never began.
  row.ConfigUrl = files_.Url("/cfg/0123456789abcdef0123456789abcdef.zip").c_str();
  resourceRows_.SetCurrentUserInfo(row);
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_EQ(Read(data_ + "/config.ini"), "installed");
  EXPECT_FALSE(win::PathExists(dir_ + "/temp/config"));
}

// The package is fetched with the transfer inputs handed: with their network test down nothing is
// asked of the file host and nothing is installed.
TEST_F(ConfigPackageTest, TheHandedNetworkTestDownFetchesNothing) {
  Put(data_ + "/config.ini", "installed");
  Serve(Package());
  // Only the network test is replaced; configuration and look-ups are the fixture's. It is passed
  // by address and has to live until DownloadConfig returns.
  const NetworkTest down([] { return false; });
  CResourceUtil::DownloadConfig(resourceRows_, TransferInputs::Of(&down, &serviceConfig_, &lookups_));
  EXPECT_EQ(files_.DownloadCount(path_), 0);
  EXPECT_EQ(Read(data_ + "/config.ini"), "installed");
}

// From temp/config the first entry would land in temp. The harmless config.ini beside it must not
// be installed either, so one bad entry refuses the whole archive.
TEST_F(ConfigPackageTest, AnEntryLeavingTheUnpackFolderIsRefused) {
  Put(dir_ + "/load/Grading.html", "old grading");
  Serve(testutil::MakeZipBytes(dir_, {{"../escape.txt", "x"}, {"config.ini", "c"}}));
  CResourceUtil::DownloadConfig(resourceRows_, requests_.Transfer());
  EXPECT_FALSE(win::PathExists(dir_ + "/temp/escape.txt"));
  // No config.ini was installed beforehand, so the expected reading is "<missing>".
  EXPECT_NE(Read(data_ + "/config.ini"), "c") << "a refused archive installs nothing";
}

}  // namespace
