#include "engine/framework/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Text, TrimBlank) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b\t\r\n", "a b"}, {"\x01\x1F" "x" "\x20", "x"}, {"   ", ""}, {"", ""}, {"ab", "ab"},
      {"\xA1\xA1" "a", "\xA1\xA1" "a"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(scom::trim_blank(s), c.out.size());
    EXPECT_EQ(s, c.out);
  }
}

TEST(Text, TrimGbk) {
  struct Case {
    std::string in;
    char extra;
    bool gbk;
    std::string out;
  } cases[] = {
      {"\xA1\xA1" "ab" "\xA1\xA1", ' ', true, "ab"},
      {"\xA1\xA1" "ab" "\xA1\xA1", ' ', false, "\xA1\xA1" "ab" "\xA1\xA1"},
      {" \t\xA1\xA1 ab \xA1\xA1\n", ' ', true, "ab"},
      // The second byte of a double-byte character is never taken for the extra character.
      {"\xB0" "a", 'a', true, "\xB0" "a"},
      {"\xB0" "a", 'a', false, "\xB0"},
      {"**x**", '*', false, "x"},
      {" x ", 0, false, " x "},  // a space is below 0x20 only as the extra character
      {"\xA1\xA1\xA1\xA1", ' ', true, ""},
      // A lone lead byte at the end is a single byte.
      {"ab\xB0", ' ', true, "ab\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    EXPECT_EQ(scom::trim_gbk(s, c.extra, c.gbk), c.out.size());
    EXPECT_EQ(s, c.out);
  }
}

TEST(Text, GbkPairAndQuote) {
  EXPECT_TRUE(scom::is_gbk_pair("\xB0\xA1"));
  EXPECT_FALSE(scom::is_gbk_pair("\xB0"));
  EXPECT_FALSE(scom::is_gbk_pair("a\xB0"));
  EXPECT_FALSE(scom::is_gbk_pair(""));
  EXPECT_TRUE(scom::is_quote('\''));
  EXPECT_TRUE(scom::is_quote('"'));
  EXPECT_FALSE(scom::is_quote('`'));
}

TEST(Text, SplitStr) {
  using V = std::vector<std::string>;
  struct Case {
    const char* delims;
    std::string text;
    bool trim, drop_empty;
    V out;
  } cases[] = {
      {",", "a,,b", false, false, {"a", "", "b"}},
      {",", "a,,b", false, true, {"a", "b"}},
      {",;", " a ;b , c", true, false, {"a", "b", "c"}},
      {",", " a , ", false, false, {" a ", " "}},
      {",", " a , ", false, true, {"a"}},
      {",", "", false, false, {}},
      {",", "abc", false, false, {"abc"}},
      {",", "a,", false, false, {"a", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    V out;
    scom::split_str(c.delims, c.text.c_str(), &out, c.trim, c.drop_empty);
    EXPECT_EQ(out, c.out);
  }
  // Long pieces keep their first 5119 bytes.
  std::string big(6000, 'x');
  V out;
  scom::split_str(",", (big + ",y").c_str(), &out, false, false);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size(), 5119u);
  EXPECT_EQ(out[1], "y");
}

TEST(Text, WideConversionsUseTheEngineCodePage) {
  EXPECT_EQ(scom::a2w("\xCE\xDE\xD0\xA7" "ab"), u"无效ab");
  EXPECT_EQ(scom::w2a(u"无效ab"), "\xCE\xDE\xD0\xA7" "ab");
  EXPECT_EQ(scom::a2w_str(""), u"");
  // A text the code page cannot hold or read converts to nothing.
  EXPECT_EQ(scom::w2a(u"\U0001F600"), "");
  EXPECT_EQ(scom::a2w("\xFF\xFF\xFF"), u"");
  EXPECT_EQ(scom::a2w(nullptr), u"");
  // Longer than the stack buffers of the conversions.
  std::string longText;
  for (int i = 0; i < 6000; ++i) longText += "\xCE\xDE";
  EXPECT_EQ(scom::a2w_str(longText).size(), 6000u);
  EXPECT_EQ(scom::w2a_str(scom::a2w_str(longText)), longText);
  scom::set_engine_codepage("UTF-8");
  EXPECT_EQ(scom::a2w("\xE6\x97\xA0"), u"无");
  scom::set_engine_codepage("");
  EXPECT_EQ(scom::engine_codepage(), "GBK");
}

// ASCII names convert without a converter where the code page's low bytes are ASCII; a code page
// whose are not still goes through the converter both ways.
TEST(Text, AsciiTextThroughEveryCodePage) {
  struct row {
    const char* codepage;
    const char* narrow;
    std::u16string wide;
  } rows[] = {
      {"GBK", "rec_paper\\sentence 0x7F\x7f", u"rec_paper\\sentence 0x7F\x7f"},
      {"utf-8", "score_struct", u"score_struct"},
      {"BIG5", "a", u"a"},
      {"EBCDIC-US", "\xC1\xC2", u"AB"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.codepage);
    scom::set_engine_codepage(r.codepage);
    EXPECT_EQ(scom::a2w(r.narrow), r.wide);
    EXPECT_EQ(scom::w2a(r.wide.c_str()), r.narrow);
  }
  scom::set_engine_codepage("");
}

TEST(Text, Numbers) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"12", 12}, {"0x1F", 31}, {"010", 8}, {"-5", -5}, {"  7", 7}, {"12abc", 12},
      {"abc", 0}, {"", 0}, {"0xFFFFFFFF", -1}, {"0x80000000", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(scom::str_to_int(c.text), c.value) << c.text;
  EXPECT_EQ(scom::str_to_int(nullptr), 0);
  EXPECT_DOUBLE_EQ(scom::str_to_double("2.5"), 2.5);
  EXPECT_FLOAT_EQ(scom::str_to_float("0.1"), 0.1f);
}

TEST(Text, StrToBool) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {
      {"TRUE", true}, {"true", true}, {"False", false}, {"0x10", true}, {"0", false},
      {"abc", false}, {"1", true}, {"-1", true}, {"", false}, {"00", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scom::str_to_bool(c.text), c.value) << c.text;
  EXPECT_FALSE(scom::str_to_bool(nullptr));
}

TEST(Text, Compare) {
  EXPECT_EQ(scom::str_compare("a", "b"), -1);
  EXPECT_EQ(scom::str_compare("b", "a"), 1);
  EXPECT_EQ(scom::str_compare("ab", "ab"), 0);
  EXPECT_EQ(scom::str_compare("\xB0", "a"), 1);  // unsigned bytes
  EXPECT_EQ(scom::str_compare("a", "ab"), -1);
}

}  // namespace
