#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/core/utf16_units.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

TEST(Md5Test, ThreeFormsAgree) {
  struct Case {
    const char* text;
    const char* lower;
  };
  for (Case c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"abc", "900150983cd24fb0d6963f7d28e17f72"}}) {
    EXPECT_EQ(CStringUtil::Md5Hex(c.text).str(), c.lower);
    std::string upper = c.lower;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Cmd5Util::MD5(c.text), upper);
    EXPECT_EQ(Cmd5Util::MD5(c.text, true), upper.substr(8, 16));
    auto raw = Cmd5Util::MD5Raw(c.text);
    EXPECT_EQ(Cmd5Util::ToHex(raw.data(), raw.size()), upper);
  }
  // A buffer with a length may hold zero bytes.
  EXPECT_EQ(Cmd5Util::MD5("a\0b", false, 3), Cmd5Util::ToHex(Md5Digest(std::string("a\0b", 3)).digest().data(), 16));
  // Long input crosses block boundaries; digest twice gives the same bytes and more input may follow.
  Md5Digest d;
  d.update(std::string(1000, 'a'));
  std::string first = d.toString();
  EXPECT_EQ(first, d.toString());
  EXPECT_EQ(first, "cabe45dcc9ae5b66ba86600cca6b8ba8");
  d.update("b");
  EXPECT_NE(d.toString(), first);
}

TEST(Md5Test, FileDigest) {
  testutil::ScratchDir scratch("/tmp/vek-md5-XXXXXX");
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/empty").close();
  std::ofstream(dir + "/abc") << "abc";
  EXPECT_EQ(CFileHash::FileMD5(dir + "/empty"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CFileHash::FileMD5(dir + "\\abc"), "900150983cd24fb0d6963f7d28e17f72");
  std::string out = "stale";
  CFileHash::FileMD5(dir + "/missing", out);
  EXPECT_EQ(out, "");
}

std::string Join(const std::vector<CString>& parts) {
  std::string out;
  for (const auto& p : parts) out += "[" + p.str() + "]";
  return out;
}

// A text's width in UTF-16 units: a Chinese character one unit, a character beyond the basic plane
// two, a stray continuation byte nothing and a lone lead byte one.
TEST(Utf16UnitsTest, CountsAsTheWindowsMeasure) {
  struct Case {
    const char* text;
    int units;
  };
  for (Case c : {Case{"", 0}, Case{"Li Ming", 7}, Case{"\xE6\x9D\x8E\xE5\xB0\x8F\xE6\x98\x8E", 3},
                 Case{"a\xF0\x9F\x98\x80" "b", 4}, Case{"\x80\x80", 0}, Case{"\xE6" "a", 2}}) {
    EXPECT_EQ(Utf16Units(c.text), c.units) << c.text;
  }
}

TEST(StringUtilTest, TextEdgeCases) {
  EXPECT_EQ(Join(CStringUtil::Split("a,,b,", ",", false)), "[a][][b]");
  EXPECT_EQ(Join(CStringUtil::Split("a,,b,", ",", true)), "[a][][b][]");
  EXPECT_EQ(Join(CStringUtil::SplitByChar("a||b|", '|')), "[a][][b]");
  std::vector<CString> kept;
  CStringUtil::SplitByCharKeepEmpty("", '|', kept);
  EXPECT_EQ(Join(kept), "[]");

  struct Case {
    CString (*fn)(const CString&);
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {&CStringUtil::TrimTrailingZeros, "0.0", "0"},
      {&CStringUtil::TrimTrailingZeros, "10", "10"},
      {&CStringUtil::TrimTrailingZeros, "12.50", "12.5"},
      {&CStringUtil::TrimToWordCore, " Hello, ", "Hello"},
      {&CStringUtil::TrimToWordCore, "two words", ""},
      {&CStringUtil::TrimToWordCore, "'tis", "'tis"},
      {&CStringUtil::TrimToWordCore, "123", ""},
      {&CStringUtil::TrimToWordCore, "<br><tab>Next.", "Next"},  // the paragraph mark of a word list
      {&CStringUtil::TrimToWordCore, "end<br><tab>", "end"},
      {&CStringUtil::ReplaceLineBreaks, "a\r\nb", "a b"},
      {&CStringUtil::RemoveLineBreaks, " a\r\nb ", "ab"},
      {&CStringUtil::NormalizePunctuation, "a\xEF\xBC\x8C" "b\xE3\x80\x82" "c_d", "a,b.c-d"},
      {&CStringUtil::LetterToNumber, "b", "2"},
      {&CStringUtil::NumberToLetter, "1", "A"},
      {&CStringUtil::NumberToLetter, "0", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in).str(), c.out) << c.in;

  EXPECT_EQ(CStringUtil::UrlEncode("a b/c", true).str(), "a+b%2Fc");
  EXPECT_EQ(CStringUtil::UrlEncode("a b", false).str(), "a%20b");
  EXPECT_EQ(CStringUtil::FormatDecimal(85.5).str(), "85.5");
  EXPECT_EQ(CStringUtil::FormatDecimal(90).str(), "90");
  EXPECT_EQ(CStringUtil::HexToInt64("ff"), 255);
  EXPECT_EQ(CStringUtil::HexToInt64("1g"), 16);
  EXPECT_EQ(CStringUtil::CountLeadingBlanks("   "), 2);
  EXPECT_EQ(CStringUtil::CountLeadingBlanks(""), 0);
  EXPECT_TRUE(CStringUtil::StartsWithPattern("abc", "a.c"));
  EXPECT_FALSE(CStringUtil::StartsWithPattern("a\nc", "a.c"));
  EXPECT_FALSE(CStringUtil::StartsWithPattern("abc", ""));
  CString blanks = "a   b  c";
  CStringUtil::CollapseBlanks(blanks);
  EXPECT_EQ(blanks.str(), "a b c");
}

TEST(StringUtilTest, WideConversionsRoundTrip) {
  const char* text = "\xE6\x97\xA0\xE6\x95\x88 ok";  // two CJK characters
  std::u16string wide = CStringUtil::Utf8ToWideString(text);
  EXPECT_EQ(wide.size(), 5u);
  EXPECT_EQ(CStringUtil::WideToUtf8String(wide).str(), text);
  const std::u16string fromAnsi = CStringUtil::AnsiToWideString(text);
  EXPECT_EQ(fromAnsi, wide);
  EXPECT_EQ(CStringUtil::WideToAnsiString(fromAnsi.c_str()).str(), text);
  // A null pointer is the empty text.
  EXPECT_TRUE(CStringUtil::AnsiToWideString(nullptr).empty());
  EXPECT_TRUE(CStringUtil::WideToAnsiString(nullptr).IsEmpty());
  // Invalid bytes give an empty text, never a crash.
  EXPECT_TRUE(CStringUtil::Utf8ToWideString("\xFF" "a").empty());
}

TEST(RichTextTest, StripMarkupCases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // A remark in brackets, a bold pair and an entity: the ampersand becomes a blank, the
      // entity's letters and semicolon stay.
      {"I (remark) like <b>tea</b> &amp; milk", "I  like tea  amp; milk"},
      {"word /f\xC9\x99\xCB\x88net/", "word "},
      {"before/after", "before"},
      {"open <tag and more", "open "},
      {"open (remark and more", "open "},
      {"it\xE2\x80\x99s", "it's"},
      {"(a<b)c>d", "c>d"},
      {"<a(b>c)d", "c)d"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD(ni hao)", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRichTextUtil::StripMarkup(c.text).str(), c.expected) << c.text;
  }
  EXPECT_EQ(CRichTextUtil::RemovePhoneticNotation("a/x/b/y/c").str(), "abc");
  EXPECT_EQ(CRichTextUtil::RemovePhoneticNotation("a/rest").str(), "a");
}

TEST(RichTextTest, MarkupConversion) {
  EXPECT_EQ(CRichTextUtil::StripTags("<p>a</br>b<b>c</b></p>", "</br>|</p>|<p>").str(), "<p>a</br>bc</p>");
  EXPECT_EQ(CRichTextUtil::StripTags("<a>x<b>", "").str(), "x");
  EXPECT_EQ(CRichTextUtil::ConvertRoleMarkup("{reddish}<red-dish>", true, false).str(), "red dish");
  EXPECT_EQ(CRichTextUtil::ConvertRoleMarkup("<p>a</p><p></p><p>b</p>", false, false).str(), "a</p><p> b");
  EXPECT_EQ(CRichTextUtil::ConvertRoleMarkup("<p>a</p><p>b</p>", true, false).str(), "a b");
  EXPECT_EQ(CRichTextUtil::NormalizeRoleSpans("x<role_talk>A-b <i>c</i></role_talk>").str(), "x [role]A=b_c[/role]");
}

TEST(PathUtilTest, FoldersAndListing) {
  testutil::ScratchDir scratch("/tmp/vek-path-XXXXXX");
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(CPathUtil::CreateDirectories(CString(dir + "\\a\\b")));
  EXPECT_FALSE(CPathUtil::CreateDirectories(CString(dir + "\\a\\b")));  // exists: false, nothing changes
  std::ofstream(dir + "/a/one.txt") << "1";
  std::ofstream(dir + "/a/b/two.txt") << "2";
  std::ofstream(dir + "/a/b/three.log") << "3";
  EXPECT_EQ(CPathUtil::FileExistsByFind(CString(dir + "/a/*.txt")), 2);
  EXPECT_EQ(CPathUtil::FileExistsByFind(CString(dir + "/a/b*")), 1);
  EXPECT_EQ(CPathUtil::FileExistsByFind(CString(dir + "/a/*.zip")), 0);
  auto files = CPathUtil::ListFiles(CString(dir + "\\a\\"), "*.txt", true);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].str(), dir + "\\a\\one.txt");
  EXPECT_EQ(files[1].str(), dir + "\\a\\b\\two.txt");
  EXPECT_EQ(CPathUtil::ListFileNames(CString(dir + "/a")).size(), 3u);
  EXPECT_FALSE(CPathUtil::IsDirectoryEmpty(CString(dir + "/a")));
  // A link to a folder outside is removed, never followed.
  CPathUtil::CreateDirectories(CString(dir + "/outside"));
  std::ofstream(dir + "/outside/keep.txt") << "keep";
  std::system(("ln -s " + dir + "/outside " + dir + "/a/link").c_str());
  EXPECT_TRUE(CPathUtil::DeleteDirectory(CString(dir + "\\a")));
  EXPECT_TRUE(std::ifstream(dir + "/outside/keep.txt").good());
  EXPECT_FALSE(CPathUtil::DeleteDirectory(CString(dir + "\\a")));
}

}  // namespace
