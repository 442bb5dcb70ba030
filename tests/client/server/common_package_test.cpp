/*
 * Runs CommonPackage::DownloadFileFromBackEnd against a fake service and a fake file host, then
 * checks what it leaves in a data folder made for the test. A test arranges the local zip and the
 * unpacked folder, scripts the "file/download" reply, calls Run, and then looks at the disk, the
 * download count, the log and commonPackageReady. That flag is static and outlives a test, so it
 * is reset around each test and between the rows that expect it to become true. The served zip is
 * named by the MD5 of its bytes, and the local copy is measured against that name.
 */
#include <functional>
#include <utility>

#include "client/core/program_config.h"
#include "client/core/md5.h"
#include "client/core/vek_global.h"
#include "client/server/common_package.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/zip_maker.h"
#include "tools/fakeservice/file_host.h"

namespace {

// Brings the digest to one known letter case, so that Serve can upper-case it on request. The cast
// to unsigned char keeps the argument of tolower in its valid range.
std::string LowerMd5(const std::string& bytes) {
  std::string digest = Cmd5Util::MD5(bytes.data(), false, bytes.size());
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return digest;
}

class CommonPackageTest : public NetFixture {
 protected:
  // The base fixture goes first because dir_, serviceConfig_ and session_ come from it. The token
  // set here is the one the first test expects back among the request's parameters.
  void SetUp() override {
    NetFixture::SetUp();
    data_ = dir_ + "/data";
    win::CreateDirectories(data_);
    serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = data_.c_str(); });
    CommonPackage::commonPackageReady = false;
    session_.SetToken("tok");
    package_ = MakeZip({{"index.html", "<html>"}, {"images/a.png", "png"}});
  }
  void TearDown() override {
    // The server stops before the base clears up and before files_, which was built on it, is
    // destroyed.
    server_.Stop();
    CommonPackage::commonPackageReady = false;
    NetFixture::TearDown();
  }
  std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    return testutil::MakeZipBytes(dir_, entries);
  }
  // Serves the package under its digest (the title's case as given) and answers "file/download".
  std::string Serve(const std::string& bytes, bool upperTitle = false, fake::FileOptions options = {}) {
    std::string title = LowerMd5(bytes);
    if (upperTitle) {
      for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Kept in a member so that a test can ask the host for the download count of this path.
    path_ = "/files/" + title + ".zip";
    std::string url = files_.AddFile(path_, bytes, options);
    service_->Script("file/download", {fake::ServiceReply::Ok("{\"url\":\"" + url + "\"}")});
    return url;
  }
  // Returns void because ASSERT_TRUE needs it; a failed write ends Put only, not the test that
  // called it. The parent is everything before the last slash: "/d/common/old.txt" creates
  // "/d/common".
  static void Put(const std::string& path, const std::string& bytes) {
    win::CreateDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(win::WriteFileBytes(path, bytes)) << path;
  }
  std::string ZipPath() const { return data_ + "/pc_common.zip"; }
  std::string Folder() const { return data_ + "/common"; }
  void Run() { CommonPackage::DownloadFileFromBackEnd(requests_, "pc_common", "common"); }
  // The result of the read is not checked here, so tests that care whether a file exists ask
  // PathExists instead.
  std::string Read(const std::string& path) {
    std::string bytes;
    win::ReadFileBytes(path, &bytes);
    return bytes;
  }

  std::string data_;
  std::string package_;
  std::string path_;
  fake::FileHost files_{server_};
};

// A download is skipped only if the zip's digest matches the title and the unpacked folder holds
// something; if either is lacking, exactly one download follows.
TEST_F(CommonPackageTest, FetchesOnlyWhenTheLocalCopyIsNotCurrent) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool upperTitle;
    int downloads;
  } cases[] = {
      {"current and unpacked",
       [this] {
         Put(ZipPath(), package_);
         // The package has no old.txt, so its survival shows that nothing was unpacked, and its
         // absence that the folder was replaced.
         Put(Folder() + "/old.txt", "old");
       },
       false, 0},
      {"digest differs only in case",
       [this] {
         Put(ZipPath(), package_);
         Put(Folder() + "/old.txt", "old");
       },
       true, 0},
      {"no zip", [this] { Put(Folder() + "/old.txt", "old"); }, false, 1},
      {"other zip",
       [this] {
         Put(ZipPath(), "an older package");
         Put(Folder() + "/old.txt", "old");
       },
       false, 1},
      {"no folder", [this] { Put(ZipPath(), package_); }, false, 1},
      {"empty folder",
       [this] {
         Put(ZipPath(), package_);
         // The folder exists but holds nothing, so a matching zip alone does not count as current.
         win::CreateDirectories(Folder());
       },
       false, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share one data folder; without the wipe, the zip and folder left by one row would make
    // the next look current.
    std::system(("rm -rf '" + data_ + "' && mkdir -p '" + data_ + "'").c_str());
    CommonPackage::commonPackageReady = false;
    c.arrange();
    Serve(package_, c.upperTitle);
    // Rows with the same title share one path, so the count is compared as a difference and not
    // assumed to start at zero.
    int before = files_.DownloadCount(path_);
    Run();
    EXPECT_EQ(files_.DownloadCount(path_) - before, c.downloads);
    EXPECT_TRUE(CommonPackage::commonPackageReady.load());
    EXPECT_EQ(Read(ZipPath()), package_);
    if (c.downloads > 0) {
      // Unpacked afresh: the package's files and nothing of the old folder.
      EXPECT_EQ(Read(Folder() + "/index.html"), "<html>");
      EXPECT_EQ(Read(Folder() + "/images/a.png"), "png");
      EXPECT_FALSE(win::PathExists(Folder() + "/old.txt"));
    } else {
      EXPECT_TRUE(win::PathExists(Folder() + "/old.txt"));
    }
  }
  EXPECT_NE(Log().find("download common zip success"), std::string::npos);

  fake::ServiceCall call = service_->Calls("file/download").at(0);
  std::vector<std::string> names = call.ParamNames();
  // Only the first three names and their order are fixed; later ones are left open. A shorter list
  // is padded with empty names and fails the comparison.
  names.resize(3);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "token", "key"}));
  EXPECT_EQ(call.Param("token"), "tok");
  EXPECT_EQ(call.Param("key"), "pc_common");
}

// The older zip is gone after the failure, while the folder unpacked from it stays.
TEST_F(CommonPackageTest, FailedDownloadLeavesNoZip) {
  Put(ZipPath(), "an older package");
  Put(Folder() + "/old.txt", "old");
  fake::FileOptions missing;
  missing.status = 404;
  Serve(package_, false, missing);
  Run();
  // The number of tries is left open; one request is enough to show that the download was
  // attempted.
  EXPECT_GE(files_.DownloadCount(path_), 1);
  EXPECT_FALSE(win::PathExists(ZipPath()));
  EXPECT_FALSE(CommonPackage::commonPackageReady.load());
  EXPECT_TRUE(win::PathExists(Folder() + "/old.txt"));
  EXPECT_NE(Log().find("download common zip fail"), std::string::npos);
}

// The archive arrives whole and matches its digest, so the failure comes from unpacking. From
// data/common, "../escaped.txt" would land in the data folder; the folder above is checked as
// well.
TEST_F(CommonPackageTest, RefusedArchiveLeavesTheFlagUnset) {
  std::string evil = MakeZip({{"ok.txt", "fine"}, {"../escaped.txt", "outside"}});
  Serve(evil);
  Run();
  EXPECT_FALSE(CommonPackage::commonPackageReady.load());
  EXPECT_FALSE(win::PathExists(data_ + "/escaped.txt"));
  EXPECT_FALSE(win::PathExists(dir_ + "/escaped.txt"));
  // The logged path joins folder and name with a backslash, so ZipPath, which uses a slash, cannot
  // supply the expected text.
  EXPECT_NE(Log().find("unzip failed, " + data_ + "\\pc_common.zip"), std::string::npos) << Log();
}

// No row yields a text "url", so there is nothing to fetch and the older zip stays. This differs
// from a download that was tried and failed, which removes it.
TEST_F(CommonPackageTest, NoUsableReplyChangesNothing) {
  struct Case {
    const char* name;
    fake::ServiceReply reply;
  } cases[] = {
      {"error code", fake::ServiceReply::Error(500, "busy")},
      {"broken reply", fake::ServiceReply::Raw(200, "not json")},
      {"no url", fake::ServiceReply::Ok("{\"link\":\"x\"}")},
      {"url not a text", fake::ServiceReply::Ok("{\"url\":5}")},
      {"body not an object", fake::ServiceReply::Ok("[\"url\"]")},
  };
  // Written once before the loop: each row also relies on the rows before it having left the zip
  // alone.
  Put(ZipPath(), "an older package");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_->Script("file/download", {c.reply});
    Run();
    EXPECT_EQ(Read(ZipPath()), "an older package");
    EXPECT_FALSE(win::PathExists(Folder()));
    EXPECT_FALSE(CommonPackage::commonPackageReady.load());
  }
}

}  // namespace
