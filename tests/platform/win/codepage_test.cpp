/*
 * Checks conversions between UTF-8, GBK and UTF-16, both by the text functions in win and by the
 * Windows-style calls with buffers and lengths. The text functions are strict: input they cannot
 * convert gives an empty string. The last error tells that result from a conversion of empty text.
 * The ANSI code page is a setting shared by the process, so the test that changes it puts it back.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

namespace {
// The same four characters in three encodings: 12 bytes of UTF-8, 8 bytes of GBK and 4 UTF-16
// units.
const std::string kUtf8 = "无效参数";
const std::string kGbk = "\xCE\xDE\xD0\xA7\xB2\xCE\xCA\xFD";
const std::u16string kWide = u"无效参数";

// A destructor does the reset, so UTF-8 comes back even when an ASSERT leaves the test early.
struct AnsiGuard {
  ~AnsiGuard() { win::SetAnsiCodePage(CP_UTF8); }
};
}  // namespace

TEST(CodePage, RoundTripsOfChineseText) {
  EXPECT_EQ(win::Utf8ToGbk(kUtf8), kGbk);
  EXPECT_EQ(win::GbkToUtf8(kGbk), kUtf8);
  EXPECT_EQ(win::Utf8ToUtf16(kUtf8), kWide);
  EXPECT_EQ(win::Utf16ToUtf8(kWide), kUtf8);
  EXPECT_EQ(win::GbkToUtf16(kGbk), kWide);
  EXPECT_EQ(win::Utf16ToGbk(kWide), kGbk);
  EXPECT_EQ(win::Utf16ToUtf8(win::Utf8ToUtf16("a😀b")), "a😀b");  // beyond the basic plane
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(win::Utf8ToUtf16(""), u"");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(CodePage, WindowsShapedCallsCountAndFill) {
  // Size query, then conversion, including the terminating NUL for length -1.
  int n = MultiByteToWideChar(CP_UTF8, 0, kUtf8.c_str(), -1, nullptr, 0);
  // Four characters and the terminating NUL.
  ASSERT_EQ(n, 5);
  char16_t wide[5];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, kUtf8.c_str(), -1, wide, n), 5);
  EXPECT_EQ(std::u16string(wide), kWide);
  char16_t small[2];
  // Two units cannot hold the five needed, so the call fails with 0 rather than reporting a
  // partial count.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kUtf8.c_str(), -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char gbk[16];
  n = WideCharToMultiByte(CP_GBK, 0, kWide.data(), static_cast<int>(kWide.size()), gbk, sizeof gbk, nullptr, nullptr);
  // With an explicit length no NUL is written or counted, so the string is built from n.
  EXPECT_EQ(std::string(gbk, static_cast<size_t>(n)), kGbk);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, wide, 5), 0);  // unknown code page
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, InvalidInputGivesAnError) {
  struct Case {
    const char* what;
    std::string text;
  } utf8[] = {
      {"lone continuation", "a\x80z"},
      {"cut sequence", "\xE6\x97"},
      {"overlong", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
  };
  for (const auto& c : utf8) {
    // Cleared for each row, or the error of the row before could satisfy the check.
    SetLastError(0);
    EXPECT_TRUE(win::Utf8ToUtf16(c.text).empty()) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c.what;
    EXPECT_TRUE(win::Utf8ToGbk(c.text).empty()) << c.what;
    char16_t out[8];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.text.data(), static_cast<int>(c.text.size()),
                                  out, 8),
              0)
        << c.what;
  }
  EXPECT_TRUE(win::GbkToUtf8("\xCE").empty());  // half a GBK character
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // 0xD800 opens a surrogate pair, but b cannot complete it.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_TRUE(win::Utf16ToUtf8(std::u16string_view(lone, 3)).empty());
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  char buf[8];
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, lone, 3, buf, sizeof buf, nullptr, nullptr), 0);
}

TEST(CodePage, UnrepresentableInGbkTakesTheDefaultCharacter) {
  std::u16string text = u"参😀数";
  char buf[16];
  BOOL used = FALSE;
  int n = WideCharToMultiByte(CP_GBK, 0, text.data(), static_cast<int>(text.size()), buf, sizeof buf, "#", &used);
  // The emoji is two UTF-16 units yet yields a single #.
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "\xB2\xCE#\xCA\xFD");
  EXPECT_TRUE(used);
  // The text functions stay strict.
  EXPECT_TRUE(win::Utf16ToGbk(text).empty());
}

TEST(CodePage, AnsiFollowsTheSetting) {
  AnsiGuard guard;
  EXPECT_EQ(GetACP(), CP_UTF8);
  EXPECT_EQ(win::AnsiToUtf8(kUtf8), kUtf8);
  ASSERT_TRUE(win::SetAnsiCodePage(CP_GBK));
  EXPECT_EQ(win::AnsiToUtf8(kGbk), kUtf8);
  EXPECT_EQ(win::Utf8ToAnsi(kUtf8), kGbk);
  EXPECT_EQ(win::AnsiToUtf16(kGbk), kWide);
  std::string out;
  EXPECT_TRUE(win::ConvertCodePage(CP_ACP, CP_UTF8, kGbk, &out));
  EXPECT_EQ(out, kUtf8);
  EXPECT_FALSE(win::SetAnsiCodePage(1252));
  // The refused code page leaves the earlier setting in force.
  EXPECT_EQ(GetACP(), CP_GBK);
}
