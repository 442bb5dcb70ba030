/*
 * Runs the three encoding converters through one function pointer type, so that a table row can
 * name the converter it tests. Success returns 0 and replaces the output; failure returns -1,
 * leaves the output as it was and prints to standard output, which the tests capture and check.
 */
#include "engine/text/textproc/utf8togbk.h"

#include <gtest/gtest.h>

namespace {

using converter = int (*)(const char*, std::size_t, std::string*);

// A null pointer counts as empty even with length 5. The "old" text proves that the output is
// cleared and not just left alone.
TEST(Conversions, EmptyAndNullInputGiveEmptyText) {
  for (converter c : {utf8togbk, gbk2utf8, wchar2gbk}) {
    std::string out = "old";
    EXPECT_EQ(c("abc", 0, &out), 0);
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_EQ(c(nullptr, 5, &out), 0);
    EXPECT_EQ(out, "");
  }
}

TEST(Conversions, SuccessTable) {
  struct row {
    converter c;
    std::string in, out;
  };
  // gbk2utf8 stops at the first zero byte. wchar2gbk reads two-byte units, low byte first: E9 65
  // is U+65E9.
  const row rows[] = {
      {gbk2utf8, "plain ascii", "plain ascii"},
      {gbk2utf8, "\xD4\xE7", "\xE6\x97\xA9"},
      {gbk2utf8, std::string("ab\0cd", 5), "ab"},
      {utf8togbk, "\xE6\x97\xA9!", "\xD4\xE7!"},
      {wchar2gbk, std::string("h\0i\0", 4), "hi"},
      {wchar2gbk, std::string("\xE9\x65", 2), "\xD4\xE7"},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(r.c(r.in.data(), r.in.size(), &out), 0) << r.in;
    EXPECT_EQ(out, r.out);
  }
}

TEST(Conversions, FailuresLeaveTheOutputAndPrintTheirLines) {
  struct row {
    converter c;
    std::string in;
    std::string printed;
  };
  // Three bytes leave half a unit, and D800 is a surrogate without its partner.
  const row rows[] = {
      {wchar2gbk, std::string("h\0i", 3), "EINVALwchar2gbk iconv WCHAR_T->GBK failed!\n"},
      {wchar2gbk, std::string("\x00\xD8", 2), "EINVALwchar2gbk iconv WCHAR_T->GBK failed!\n"},
      // An emoji has no GBK form: utf8togbk prints only its own line.
      {utf8togbk, "a\xF0\x9F\x98\x80", "utf8togbk iconv UTF8->GBK failed!\n"},
      {gbk2utf8, "\xD4", "EINVAL"},
  };
  for (const row& r : rows) {
    std::string out = "kept";
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.c(r.in.data(), r.in.size(), &out), -1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(printed, r.printed);
  }
}

TEST(Conversions, ALoneTrailingSurrogateIsRefused) {
  std::string out = "kept";
  testing::internal::CaptureStdout();
  // DC00 is a low surrogate with no high one before it. "a" stands apart because it would extend
  // the hex escape.
  const std::string in("\x00\xDC" "a\0", 4);
  EXPECT_EQ(wchar2gbk(in.data(), in.size(), &out), -1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(printed.rfind("EILSEQ", 0) == 0 || printed.rfind("EINVAL", 0) == 0) << printed;
}

}  // namespace
