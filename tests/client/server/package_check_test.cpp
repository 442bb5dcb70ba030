// Paper package checks and the import behind the loading window, with the unzip jobs and the
// loading window played by recorders.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/md5.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/server/package_check.h"

namespace {

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string Md5Of(const std::string& bytes) { return Md5Digest(bytes).toString(); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class PackageCheckTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    win::CreateDirectories(dir_ + "/load");
    win::CreateDirectories(dir_ + "/data");
  }
  // The run's data folder the checks and imports are handed.
  CString Data() const { return (dir_ + "/data").c_str(); }

  void AddDetail(const std::string& pubNo, const std::string& type, int isNew = 0, const std::string& structText = "",
                 const std::string& baseUrl = "") {
    ASSERT_GT(Exec("insert into ResourceDetail(ResID, PaperPubNo, Type, IsPaperNew, Struct, BaseURL) values('R1', '" +
                   pubNo + "', '" + type + "', " + std::to_string(isNew) + ", '" + structText + "', '" + baseUrl +
                   "')"),
              0);
  }
  // A paper with one item in the database.
  void AddItems(const std::string& pubNo, int paperId) {
    Exec("insert into Paper(PaperID, Publish_no) values(" + std::to_string(paperId) + ", '" + pubNo + "')");
    Exec("insert into Item(ItemID, PaperID) values(" + std::to_string(paperId * 10) + ", " + std::to_string(paperId) +
         ")");
  }
  void WriteFile(const std::string& path, const std::string& bytes) {
    std::string folder = path.substr(0, path.find_last_of('/'));
    win::CreateDirectories(folder);
    ASSERT_TRUE(win::WriteFileBytes(path, bytes));
  }
  std::string PaperFolder(const std::string& id) const { return dir_ + "/data/" + id; }

  RecordingOpeners frames_;
};

TEST_F(PackageCheckTest, FollowPaperNeedsBothZipsMatchingTheirAddresses) {
  const std::string ppr = "ppr package bytes", paper = "paper package bytes";
  struct Case {
    const char* name;
    bool writePpr;
    bool writePaper;
    std::string pprTitle;
    std::string paperTitle;
    int expected;
  } cases[] = {
      {"both current", true, true, Md5Of(ppr), Md5Of(paper), 0},
      {"upper-case digest in the address", true, true, Md5Of(ppr), Upper(Md5Of(paper)), 0},
      {"ppr zip missing", false, true, Md5Of(ppr), Md5Of(paper), 1},
      {"paper zip missing", true, false, Md5Of(ppr), Md5Of(paper), 1},
      {"paper zip changed", true, true, Md5Of(ppr), Md5Of("older bytes"), 1},
  };
  for (const Case& c : cases) {
    Exec("delete from ResourceDetail");
    RemoveTree(dir_ + "/load");
    win::CreateDirectories(dir_ + "/load");
    AddDetail("F9", "9", 0, "{\"contents\":[{\"ppr\":\"ppr/" + c.pprTitle + ".zip\",\"url\":\"paper/" + c.paperTitle +
                                ".zip\"}]}",
              "http://cdn.example/pkg/");
    if (c.writePpr) WriteFile(dir_ + "/load/F9_ppr.zip", ppr);
    if (c.writePaper) WriteFile(dir_ + "/load/F9_paper.zip", paper);
    EXPECT_EQ(PaperPackages::IsPaperPackageValid("F9", "R1"), c.expected) << c.name;
  }

  // A follow paper without package addresses must be downloaded again.
  Exec("delete from ResourceDetail");
  AddDetail("F9", "9", 0, "{}");
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("F9", "R1"), 1);
}

TEST_F(PackageCheckTest, OtherPapersNeedTheirZipAndNoNewMark) {
  AddDetail("P1", "1", 0);
  AddDetail("P2", "1", 1);
  AddDetail("P3", "1", 0);
  WriteFile(dir_ + "/load/P1.zip", "zip");
  WriteFile(dir_ + "/load/P2.zip", "zip");
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("P1", "R1"), 0);
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("P2", "R1"), 1);  // marked new for the current resource
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("P2", "R2"), 0) << "the mark of another resource is not the current one's";
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("P3", "R1"), 1);  // no zip
  // Names that are not plain never become paths.
  EXPECT_EQ(PaperPackages::IsPaperPackageValid("../P1", "R1"), 1);
}

TEST_F(PackageCheckTest, UnpackedNeedsTheContentAndAFileInTheFolder) {
  AddDetail("P1", "1");
  AddDetail("C8", "108");
  struct Case {
    const char* name;
    const char* paper;
    bool content;
    const char* folderFile;  // nullptr: no folder; "": empty folder
    int expected;
  } cases[] = {
      {"items and a file below", "P1", true, "sub/deeper/a.mp3", 0},
      {"items, empty folder", "P1", true, "", 1},
      {"items, folder deleted", "P1", true, nullptr, 1},
      {"file but no items", "P1", false, "a.mp3", 1},
      {"courseware pages and a file", "C8", true, "index.html", 0},
      {"courseware without pages", "C8", false, "index.html", 1},
  };
  for (const Case& c : cases) {
    Exec("delete from Paper");
    Exec("delete from Item");
    Exec("delete from PptPage");
    RemoveTree(PaperFolder(c.paper));
    if (c.content && std::string(c.paper) == "P1") AddItems("P1", 1);
    if (c.content && std::string(c.paper) == "C8") Exec("insert into PptPage(PptID, Id) values('C8', 's1')");
    if (c.folderFile != nullptr) {
      win::CreateDirectories(PaperFolder(c.paper));
      if (*c.folderFile) WriteFile(PaperFolder(c.paper) + "/" + c.folderFile, "x");
    }
    EXPECT_EQ(PaperPackages::IsPaperUnpacked(Data(), c.paper), c.expected) << c.name;
  }
}

struct UnzipCall {
  std::string paperId, folder;
  int mode;
};

TEST_F(PackageCheckTest, ImportRunsTheUnzipBehindTheLoadingWindow) {
  AddDetail("P1", "1");
  std::vector<UnzipCall> unzips;
  bool unpack = true;
  PaperImportJobs jobs;
  jobs.startPaperUnzip = [&](const CString& id, const CString& folder, int mode) {
    unzips.push_back({id.GetString(), folder.GetString(), mode});
    if (unpack) {
      win::CreateDirectories(win::ResolvePath(folder.GetString()));
      AddItems(id.GetString(), 1);
    }
  };

  // No zip: no job, no window.
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", true, WindowOpeners(&frames_), &jobs), -2);
  EXPECT_TRUE(unzips.empty());
  EXPECT_TRUE(frames_.calls.empty());

  WriteFile(dir_ + "/load/P1.zip", "zip");
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", true, WindowOpeners(&frames_), &jobs), 0);
  ASSERT_EQ(unzips.size(), 1u);
  EXPECT_EQ(unzips[0].paperId, "P1");
  EXPECT_EQ(win::ResolvePath(unzips[0].folder), PaperFolder("P1"));
  EXPECT_EQ(unzips[0].mode, 1);
  ASSERT_EQ(frames_.calls.size(), 1u);
  EXPECT_EQ(frames_.calls[0].name, "ShowLoading");
  EXPECT_EQ(frames_.calls[0].a, 0);

  // Without waiting the window opens with -1; a failed unzip ends it with non-zero.
  frames_.calls.clear();
  frames_.loadingResult = 1;
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", false, WindowOpeners(&frames_), &jobs), -2);
  ASSERT_EQ(frames_.calls.size(), 1u);
  EXPECT_EQ(frames_.calls[0].a, -1);

  // The window ended well but nothing reached the database.
  frames_.loadingResult = 0;
  Exec("delete from Item");
  unpack = false;
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", true, WindowOpeners(&frames_), &jobs), -2);

  // Not installed: failure without a window.
  frames_.calls.clear();
  const PaperImportJobs none;
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", true, WindowOpeners(&frames_), nullptr), -2);
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "P1", true, WindowOpeners(&frames_), &none), -2);
  EXPECT_TRUE(frames_.calls.empty());
}

TEST_F(PackageCheckTest, CoursewareGoesThroughTheShellsImportAndThePptUnzip) {
  AddDetail("C8", "108");
  bool succeed = true;
  std::vector<UnzipCall> unzips;
  PaperImportJobs jobs;
  jobs.importCourseware = [&](HWND, const CString& id) {
    return succeed && PaperPackages::ImportPptPaper(nullptr, Data(), id, true, WindowOpeners(&frames_), &jobs) == 0;
  };
  jobs.startPptUnzip = [&](const CString& id, const CString& folder, int mode) {
    unzips.push_back({id.GetString(), folder.GetString(), mode});
    win::CreateDirectories(win::ResolvePath(folder.GetString()));
  };

  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "C8", true, WindowOpeners(&frames_), &jobs), -1);  // no zip
  EXPECT_TRUE(unzips.empty());
  WriteFile(dir_ + "/load/C8.zip", "zip");
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "C8", true, WindowOpeners(&frames_), &jobs), 0);
  ASSERT_EQ(unzips.size(), 1u);
  EXPECT_EQ(unzips[0].mode, 1);
  succeed = false;
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "C8", true, WindowOpeners(&frames_), &jobs), -1);
  EXPECT_EQ(PaperPackages::ImportPaper(nullptr, Data(), "../C8", true, WindowOpeners(&frames_), &jobs), -2);
}

}  // namespace
