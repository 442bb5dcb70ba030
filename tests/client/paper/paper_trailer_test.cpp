// The package trailer and its password; archives with a trailer open with minizip.
#include <gtest/gtest.h>

#include <thread>

#include "client/core/file_util.h"
#include "client/paper/paper_util.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/paperfixture/package_zip.h"

namespace {

class TrailerTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    paperfix::WriteFile(path, bytes);
    return path;
  }
  testutil::ScratchDir scratch_{"/tmp/vek-trl-XXXXXX"};
  std::string dir_ = scratch_.path();
};

TEST_F(TrailerTest, MarkersSizesAndSeeds) {
  std::string seed128(128, 'k');
  std::string secondMarkerX = paperfix::Trailer("s", paperfix::TrailerMarker::kSecond);
  secondMarkerX[149] = 'X';  // "QUPANX": the field is not "QUPAN"
  std::string leadingZero = paperfix::Trailer("", paperfix::TrailerMarker::kFirst);
  leadingZero[17] = 'z';  // after the zero byte: not part of the seed
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    std::string password;  // "kept" for the caller's text left unchanged
  } cases[] = {
      {"336 bytes: nothing to check, empty password", std::string(336, 'x'), 0, ""},
      {"337 bytes: checked, no marker", std::string(337, 'x'), 2, "kept"},
      {"first marker", "zip" + paperfix::Trailer("seed"), 0, paperfix::TrailerPassword("seed")},
      {"second marker QUPAN and a zero", "zip" + paperfix::Trailer("seed", paperfix::TrailerMarker::kSecond), 0,
       paperfix::TrailerPassword("seed")},
      {"QUPANX is no marker", "zip" + secondMarkerX, 2, "kept"},
      {"128-byte seed without a zero", "zip" + paperfix::Trailer(seed128), 0, paperfix::TrailerPassword(seed128)},
      {"seed starting with zero is empty", "zip" + leadingZero, 0,
       "D41D8CD98F00B204E9800998ECF8427E" + paperfix::TrailerPassword("").substr(32)},
  };
  for (const Case& c : cases) {
    std::string path = Write("a.zip", c.bytes);
    CString password = "kept";
    EXPECT_EQ(CPaperUtil::CheckTrailer(path.c_str(), password), c.result) << c.name;
    EXPECT_EQ(std::string(password.GetString()), c.password) << c.name;
  }
  EXPECT_EQ(paperfix::TrailerPassword("").substr(0, 32), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(paperfix::TrailerPassword("seed").size(), 64u);

  CString password = "kept";
  EXPECT_EQ(CPaperUtil::CheckTrailer((dir_ + "/missing.zip").c_str(), password), 1);
  EXPECT_EQ(CPaperUtil::CheckTrailer(dir_.c_str(), password), 1);
  EXPECT_EQ(password, "kept");
}

TEST_F(TrailerTest, ArchiveWithTrailerUnzipsWithItsPasswordOnTwoThreads) {
  std::string path = Write("p.zip", paperfix::PackageBytes({{"a/x.txt", "alpha"}, {"b.txt", "beta"}}, "s33d"));
  auto run = [&](int k, bool* ok) {
    CString password;
    std::string out = dir_ + "/out" + std::to_string(k);
    *ok = CPaperUtil::CheckTrailer(path.c_str(), password) == 0 &&
          CZipUnzipUtil::Unzip(path.c_str(), out.c_str(), password) == 0 &&
          testutil::ReadText(out + "/a/x.txt") == "alpha" && testutil::ReadText(out + "/b.txt") == "beta";
  };
  bool ok1 = false, ok2 = false;
  std::thread t1(run, 1, &ok1), t2(run, 2, &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  // Without the password the encrypted archive does not open.
  EXPECT_NE(CZipUnzipUtil::Unzip(path.c_str(), (dir_ + "/out3").c_str(), ""), 0);
  EXPECT_FALSE(win::PathExists(dir_ + "/out3"));
}

}  // namespace
