#include "engine/text/normalise/cn_numerals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test texts are GBK; these helpers turn UTF-8 literals of numeral characters into GBK.
std::string gbk(const std::string& utf8) {
  static const struct {
    const char* u;
    const char* g;
  } map[] = {{"零", "\xc1\xe3"}, {"一", "\xd2\xbb"}, {"二", "\xb6\xfe"}, {"三", "\xc8\xfd"}, {"四", "\xcb\xc4"},
             {"五", "\xce\xe5"}, {"六", "\xc1\xf9"}, {"七", "\xc6\xdf"}, {"八", "\xb0\xcb"}, {"九", "\xbe\xc5"},
             {"幺", "\xe7\xdb"}, {"两", "\xc1\xbd"}, {"十", "\xca\xae"}, {"百", "\xb0\xd9"}, {"千", "\xc7\xa7"},
             {"万", "\xcd\xf2"}, {"亿", "\xd2\xda"}, {"点", "\xb5\xe3"}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool found = false;
    for (const auto& m : map) {
      const std::string u = m.u;
      if (utf8.compare(i, u.size(), u) == 0) {
        out += m.g;
        i += u.size();
        found = true;
        break;
      }
    }
    if (!found) out += utf8[i++];
  }
  return out;
}

std::string digits(const std::string& in, bool yao) {
  char out[256];
  int cap = sizeof out;
  EXPECT_EQ(cn_read_digits(in.data(), static_cast<int>(in.size()), out, &cap, yao), -1);
  return std::string(out, static_cast<std::size_t>(cap));
}

std::string number(const std::string& in) {
  char out[512];
  int cap = sizeof out;
  EXPECT_EQ(cn_read_number(in.data(), static_cast<int>(in.size()), out, &cap), -1) << in;
  return std::string(out, static_cast<std::size_t>(cap));
}

std::vector<int> groups(const std::string& ascii) {
  const std::string chinese = digits(ascii, false);
  std::uint8_t g[16] = {};
  const int n = phone_group_digits(chinese.data(), static_cast<int>(chinese.size()), g);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(g[i]);
  EXPECT_EQ(g[n], 0);
  return out;
}

TEST(ChineseNumerals, DigitByDigit) {
  EXPECT_EQ(digits("110", true), gbk("幺幺零"));
  EXPECT_EQ(digits("1", true), gbk("一"));
  EXPECT_EQ(digits("110", false), gbk("一一零"));
  EXPECT_EQ(digits("3.5", false), gbk("三点五"));
  char out[4];
  int cap = 4;
  EXPECT_EQ(cn_read_digits("123", 3, out, &cap, false), 0);  // 6 bytes do not fit in 4
  cap = 4;
  EXPECT_EQ(cn_read_digits("", 0, out, &cap, false), -1);
  EXPECT_EQ(cap, 0);
}

TEST(ChineseNumerals, NumbersAndIntegers) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0.50", "零点五零"}, {".5", "零点五"},   {"3.", "三"},           {".", "点"},
      {"0000", "零"},       {"100000", "十万"}, {"10000001", "一千万零一"}, {"10", "十"},
      {"15", "十五"},       {"110", "一百一十"}, {"200", "两百"},         {"2000", "两千"},
      {"2200", "两千二百"}, {"20000", "两万"},   {"1200", "一千二百"},     {"1001", "一千零一"},
      {"100000001", "一亿零一"}, {"1000000000000", "一万亿"}, {"22", "二十二"}, {"2", "二"},
      {"12", "十二"},       {"120000", "十二万"}, {"12.8", "十二点八"},     {"007", "七"},
  };
  for (const auto& c : cases) EXPECT_EQ(number(c.in), gbk(c.out)) << c.in;
  char out[8];
  int cap = 8;
  EXPECT_EQ(cn_read_number("123", 3, out, &cap), 0);  // needs 12 bytes of room
}

TEST(ChineseNumerals, CharacterTestsAndPrefixes) {
  EXPECT_EQ(cn_is_digit_char(gbk("两").c_str()), -1);
  EXPECT_EQ(cn_is_digit_char(gbk("九").c_str()), -1);
  EXPECT_EQ(cn_is_digit_char(gbk("十").c_str()), 0);
  EXPECT_EQ(cn_is_unit_char(gbk("点").c_str()), -1);
  EXPECT_EQ(cn_is_unit_char(gbk("五").c_str()), 0);
  EXPECT_EQ(cn_is_big_unit_char(gbk("亿").c_str()), -1);
  EXPECT_EQ(cn_is_big_unit_char(gbk("千").c_str()), 0);
  const std::string d = gbk("幺三八");
  EXPECT_EQ(cn_match_prefix_list("15;13", d.data(), static_cast<int>(d.size())), -1);
  EXPECT_EQ(cn_match_prefix_list("15;139", d.data(), static_cast<int>(d.size())), 0);
  EXPECT_EQ(cn_match_prefix_list("1380", d.data(), static_cast<int>(d.size())), 0);  // longer than the digits
}

TEST(ChineseNumerals, TelephoneGroups) {
  EXPECT_EQ(groups("1234567"), (std::vector<int>{3, 4}));  // too short for a prefix group
  EXPECT_EQ(groups("12345"), (std::vector<int>{2, 3}));
  EXPECT_EQ(groups("13812345678"), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(groups("01012345678"), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(groups("075512345678"), (std::vector<int>{4, 4, 4}));
  EXPECT_EQ(groups("8613812345678"), (std::vector<int>{2, 3, 4, 4}));
  std::uint8_t g[16];
  EXPECT_EQ(phone_split_groups(5, g), 0);
  ASSERT_EQ(phone_split_groups(9, g), -1);
  EXPECT_EQ((std::vector<int>{g[0], g[1], g[2], g[3]}), (std::vector<int>{3, 4, 2, 0}));
  ASSERT_EQ(phone_split_groups(11, g), -1);
  EXPECT_EQ((std::vector<int>{g[0], g[1], g[2]}), (std::vector<int>{4, 4, 3}));
}

}  // namespace
