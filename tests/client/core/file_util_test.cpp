/*
 * Runs the file helpers and the zip unpacker on real files in a scratch folder that belongs to one
 * test at a time. The fixture points the log at that folder first, so a test can read back what a
 * failed unpacking wrote. MakeZip builds the archives with minizip, including a broken entry and
 * encrypted ones, and the tests then compare return codes with what is on disk. Checks that
 * nothing was left behind matter as much as the codes.
 */
#include "client/core/file_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/log.h"
#include "client/core/zip_crypt.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::CreateDirectories(dir_ + "/log");
    // The log's state lives outside the fixture, so it is cleared before it gets this test's
    // folder and again in TearDown. Otherwise the next test would start with a log path in a
    // folder of the last one.
    ResetLogForTest();
    SetLogFolder(dir_ + "/log");
  }
  void TearDown() override {
    ResetLogForTest();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    // Path() puts a slash after the scratch folder, so rfind finds one. For "logs/other.log" the
    // folder made first is "logs".
    win::CreateDirectories(Path(name).substr(0, Path(name).rfind('/')));
    // A failing ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(win::WriteFileBytes(Path(name), bytes));
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    win::ReadFileBytes(Path(name), &bytes);
    return bytes;
  }
  std::string Log() const {
    return testutil::ReadText(win::ResolvePath(CurrentLogFilePath()));
  }
  struct Entry {
    std::string name;
    std::string data;
    bool raw = false;  // written as stored bytes without compression (for broken entries)
  };
  // Writes the entries in order and returns the archive's full path. A raw entry is handled before
  // the password is looked at, so it stays unencrypted even in an archive with one. Open mode 0
  // creates the file anew, which lets a loop reuse one archive name.
  std::string MakeZip(const std::string& name, const std::vector<Entry>& entries, const char* password = nullptr) {
    std::string path = Path(name);
    zipFile zf = zipOpen64(path.c_str(), 0);
    EXPECT_NE(zf, nullptr);
    for (const Entry& e : entries) {
      zip_fileinfo info{};
      unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
      if (e.raw) {
        // The last argument asks minizip to take the bytes as they are, while the header still
        // says deflated. With empty data this gives an entry of zero compressed bytes, though even
        // an empty deflate stream takes two.
        zipOpenNewFileInZip2(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1);
        zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZipRaw(zf, 0, crc);
        continue;
      }
      if (password != nullptr) {
        // Deflate raw, then encrypt the 12-byte header and the data with the password.
        std::string deflated(e.data.size() + 1024, '\0');
        z_stream zs{};
        // Negative window bits give a bare deflate stream without the zlib header, the form zip
        // entries hold.
        deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
        zs.avail_in = static_cast<uInt>(e.data.size());
        zs.next_out = reinterpret_cast<Bytef*>(deflated.data());
        zs.avail_out = static_cast<uInt>(deflated.size());
        // One call has to finish the stream, so the buffer is 1024 bytes longer than the input for
        // data that does not shrink.
        deflate(&zs, Z_FINISH);
        deflated.resize(zs.total_out);
        deflateEnd(&zs);
        std::string header = "0123456789a";
        // The twelfth header byte is the top byte of the CRC, by which a reader tests the
        // password: a CRC of 0x12345678 gives 0x12.
        header += static_cast<char>((crc >> 24) & 0xff);
        std::string plain = header + deflated;
        ZipCipher cipher(password);
        // The cipher's keys move on with each byte, so header and data go through one cipher in
        // file order.
        for (char& c : plain) c = static_cast<char>(cipher.Encode(static_cast<unsigned char>(c)));
        // The password is null because the bytes are already encrypted here. The 1 before the
        // final 0 sets the flag bit that marks the entry as encrypted.
        zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0);
        zipWriteInFileInZip(zf, plain.data(), static_cast<unsigned>(plain.size()));
        zipCloseFileInZipRaw64(zf, e.data.size(), crc);
        continue;
      }
      zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
      zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size()));
      zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return path;
  }

  // Declared before dir_, which is initialised from it; members are built in the order of
  // declaration.
  testutil::ScratchDir scratch_{"/tmp/vek-fut-XXXXXX"};
  std::string dir_ = scratch_.path();
};

TEST_F(FileUtilTest, ReadWholeFileSkipsTheByteOrderMark) {
  struct Case {
    const char* bytes;
    size_t size;
    // Only the full three-byte mark is dropped: 8 bytes leave the 5 of "hello", while its first
    // two bytes alone stay as text.
    const char* text;
  } cases[] = {{"\xEF\xBB\xBFhello", 8, "hello"}, {"ab", 2, "ab"}, {"\xEF\xBB", 2, "\xEF\xBB"}, {"", 0, ""}};
  for (const Case& c : cases) {
    Write("f", std::string(c.bytes, c.size));
    char* text = CFileUtil::ReadWholeFile(Path("f").c_str());
    EXPECT_STREQ(text, c.text);
    std::free(text);
  }
  char* missing = CFileUtil::ReadWholeFile(Path("missing").c_str());
  // A missing file reads like an empty one, and its buffer is freed by the caller too.
  EXPECT_STREQ(missing, "");
  std::free(missing);
}

TEST_F(FileUtilTest, TestIniValuesAndSections) {
  Write("test.ini", "[test_score_adjust]\nrate=1.2=0.5\nplain=3\n[test]\nhttp_port =  8080 \nname=中文\n");
  auto entries = CFileUtil::ReadIniSection(Path("test.ini").c_str(), "test_score_adjust");
  ASSERT_EQ(entries.size(), 2u);
  // The line is split at each "=", so "rate=1.2=0.5" gives three parts.
  EXPECT_EQ(entries[0], (std::vector<CString>{"rate", "1.2", "0.5"}));
  EXPECT_EQ(entries[1], (std::vector<CString>{"plain", "3"}));
  EXPECT_TRUE(CFileUtil::ReadIniSection(Path("test.ini").c_str(), "absent").empty());
  EXPECT_EQ(CFileUtil::GetTestIniString(Path("test.ini").c_str(), "test", "http_port", "d"), "8080");
  EXPECT_EQ(CFileUtil::GetTestIniString(Path("test.ini").c_str(), "test", "name", "d"), "中文");
  EXPECT_EQ(CFileUtil::GetTestIniString(Path("test.ini").c_str(), "test", "absent", "d"), "d");
  // A missing test.ini gives the empty text, not the default.
  EXPECT_EQ(CFileUtil::GetTestIniString(Path("none.ini").c_str(), "test", "http_port", "d"), "");
}

TEST_F(FileUtilTest, SaveCopyListAndSize) {
  EXPECT_EQ(CFileUtil::SaveResultXml(Path("r.xml").c_str(), "<r a=\"1\"/>"), 0);
  EXPECT_EQ(Read("r.xml"), "<r a=\"1\"/>");
  // Missing parent folders are not made; the save fails.
  EXPECT_EQ(CFileUtil::SaveResultXml(Path("no/such/dir/r.xml").c_str(), "<r/>"), -1);
  // The client makes userdata\XML and saves its results as userdata\xml\NAME: the same folder.
  win::CreateDirectories(Path("userdata/XML"));
  EXPECT_EQ(CFileUtil::SaveResultXml((dir_ + "\\userdata\\xml\\a.xml").c_str(), "<a/>"), 0);
  EXPECT_EQ(Read("userdata/XML/a.xml"), "<a/>");
  EXPECT_EQ(GetFileSizeByPath(Path("r.xml").c_str()), 10);
  EXPECT_EQ(GetFileSizeByPath(Path("missing").c_str()), 0);

  EXPECT_EQ(CFileUtil::CopyFileVerified(Path("missing").c_str(), Path("c.xml").c_str(), true), -2);
  // With true as the last argument the source is gone after the copy, so this acts as a move.
  EXPECT_EQ(CFileUtil::CopyFileVerified(Path("r.xml").c_str(), Path("c.xml").c_str(), true), 0);
  EXPECT_EQ(Read("c.xml"), "<r a=\"1\"/>");
  EXPECT_FALSE(win::PathExists(Path("r.xml")));

  Write("logs/sub/log_20240305.txt", "x");
  Write("logs/other.log", "x");
  Write("logs/.hidden/x_20240305", "x");
  std::vector<CString> found;
  // The number is how many folder levels below the start are walked: 1 reaches "sub", 0 does not.
  CFileUtil::ListFiles(Path("logs").c_str(), "20240305", 1, found);
  ASSERT_EQ(found.size(), 1u);  // the hidden folder is not walked
  EXPECT_EQ(found[0], CString((Path("logs") + "\\sub\\log_20240305.txt").c_str()));
  found.clear();
  CFileUtil::ListFiles(Path("logs").c_str(), "20240305", 0, found);
  EXPECT_TRUE(found.empty());
}

TEST_F(FileUtilTest, UnzipUnpacksAndPassesOverBrokenEmptyEntries) {
  std::string zip = MakeZip("a.zip", {{"dir/one.txt", "one"}, {"empty.txt", "", true}, {"two.txt", "two"}});
  EXPECT_EQ(CZipUnzipUtil::Unzip(zip.c_str(), Path("out").c_str(), ""), 0);
  EXPECT_EQ(Read("out/dir/one.txt"), "one");
  EXPECT_EQ(Read("out/two.txt"), "two");
}

TEST_F(FileUtilTest, UnzipWithPassword) {
  std::string zip = MakeZip("p.zip", {{"secret.txt", std::string(5000, 's')}}, "right");
  EXPECT_NE(CZipUnzipUtil::Unzip(zip.c_str(), Path("bad").c_str(), "wrong"), 0);
  EXPECT_FALSE(win::PathExists(Path("bad")));
  EXPECT_NE(Log().find("unzip fail"), std::string::npos);
  EXPECT_EQ(CZipUnzipUtil::Unzip(zip.c_str(), Path("good").c_str(), "right"), 0);
  EXPECT_TRUE(Read("good/secret.txt") == std::string(5000, 's'));
}

// A destination named in another letter case than the folder on disk ("userdata\\XML" for
// "userdata/xml") is unpacked into that folder: no second folder beside it, nothing lost.
TEST_F(FileUtilTest, UnzipIntoAFolderOfAnotherCaseUsesTheExistingOne) {
  for (const char* password : {"", "pw"}) {
    SCOPED_TRACE(password);
    // Files left from the first password would otherwise satisfy the checks of the second.
    std::filesystem::remove_all(Path("userdata"));
    Write("userdata/xml/Kept.xml", "kept");
    Write("userdata/xml/sub/old.xml", "old");
    std::string zip = MakeZip("c.zip", {{"Sub/new.xml", "new"}, {"top.xml", "top"}}, *password ? password : nullptr);
    EXPECT_EQ(CZipUnzipUtil::Unzip(zip.c_str(), (dir_ + "\\userdata\\XML").c_str(), password), 0) << Log();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path("userdata"))) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"xml"}));
    // Exact names on disk: the existing folders hold the new files.
    EXPECT_TRUE(std::filesystem::exists(Path("userdata/xml/sub/new.xml")));
    EXPECT_EQ(Read("userdata/xml/sub/new.xml"), "new");
    EXPECT_TRUE(std::filesystem::exists(Path("userdata/xml/top.xml")));
    EXPECT_TRUE(std::filesystem::exists(Path("userdata/xml/Kept.xml")));
    EXPECT_TRUE(std::filesystem::exists(Path("userdata/xml/sub/old.xml")));
  }
}

TEST_F(FileUtilTest, UnzipRefusesEntriesLeavingTheTarget) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  for (const char* name : {"../x.txt", "a/../../x.txt", "/tmp/x.txt", "..\\x.txt"}) {
    // The good entry comes first, so the missing target folder shows that the whole archive is
    // refused, not just the bad entry.
    std::string zip = MakeZip("evil.zip", {{"fine.txt", "ok"}, {name, "evil"}});
    EXPECT_EQ(CZipUnzipUtil::Unzip(zip.c_str(), Path("t/out").c_str(), ""), UNZ_BADZIPFILE) << name;
    EXPECT_FALSE(win::PathExists(Path("t/out"))) << name;
    // From "t/out", both "../x.txt" and "a/../../x.txt" would land here.
    EXPECT_FALSE(win::PathExists(Path("t/x.txt"))) << name;
    EXPECT_FALSE(win::PathExists(Path("x.txt"))) << name;
  }
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
  // The working directory is shared by the whole process, so unpacking has to leave it as it was.
  EXPECT_STREQ(cwd, after);
  EXPECT_NE(CZipUnzipUtil::Unzip(Path("missing.zip").c_str(), Path("m").c_str(), ""), 0);
}

}  // namespace
