// Chinese number reading: values with their units and zeros, decimals, digit strings and the
// reading groups of telephone numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/cn_numbers.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"

namespace cn_numbers_test {

using namespace txtfe;

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::string decimal(const std::string& digits) {
  std::uint8_t out[512];
  int room = sizeof out;
  if (!fe_cn_decimal(&room, bytes(digits), static_cast<int>(digits.size()), out)) return "(no room)";
  return txtfe_testutil::gbk_to_utf8(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(room)));
}

std::string digit_hanzi(const std::string& digits, bool yao) {
  std::uint8_t out[256];
  int room = sizeof out;
  if (!fe_digit_hanzi(out, static_cast<int>(digits.size()), &room, bytes(digits), yao)) return "(no room)";
  return txtfe_testutil::gbk_to_utf8(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(room)));
}

std::vector<int> groups_of(const std::string& digits) {
  std::uint8_t hanzi[256];
  int room = sizeof hanzi;
  fe_digit_hanzi(hanzi, static_cast<int>(digits.size()), &room, bytes(digits), true);
  std::uint8_t groups[64];
  const int n = fe_phone_groups(room, groups, hanzi);
  return std::vector<int>(groups, groups + n);
}

TEST(TxtfeCnNumbers, ValuesReadWithUnitsZerosAndTwo) {
  const struct {
    const char* digits;
    const char* reading;
  } cases[] = {
      {"0", "零"},          {"00", "零"},           {"000", "零"},          {"007", "七"},
      {"12", "十二"},       {"120000", "十二万"},   {"13", "十三"},         {"10", "十"},
      {"19", "十九"},       {"2", "二"},            {"20", "二十"},         {"200", "两百"},
      {"2000", "两千"},     {"22000", "两万两千"},  {"22", "二十二"},       {"2024", "两千零二十四"},
      {"101", "一百零一"},  {"110", "一百一十"},    {"1001", "一千零一"},   {"10000001", "一千万零一"},
      {"100000", "十万"},   {"100000000", "一亿"},  {"100000001", "一亿零一"}, {"1000000000000", "一万亿"},
      {"10086", "一万零八十六"}, {"3.14", "三点一四"}, {".5", "零点五"},   {"5.", "五"},
      {".", "点"},          {"0.5", "零点五"},      {"3.5", "三点五"},      {"12.80", "十二点八零"},
      // Sixteen digits are the last the units read; more go digit by digit.
      {"1000000000000000", "一千万亿"},
      {"12345678901234567", "一二三四五六七八九零一二三四五六七"},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal(c.digits), c.reading) << c.digits;
}

// The callers size their buffers at four bytes a digit: no value of up to sixteen digits (nor a
// longer one, read digit by digit) takes more.
TEST(TxtfeCnNumbers, AValueTakesAtMostFourBytesADigit) {
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 20000; ++round) {
    const int n = 1 + static_cast<int>(next() >> 16) % 20;
    std::string digits;
    for (int i = 0; i < n; ++i) {
      // Mostly zeros, ones and twos: the digits that add 零, 十 and 两.
      const std::uint32_t r = (next() >> 16) % 10;
      digits += static_cast<char>('0' + (r < 4 ? 0 : r < 6 ? 1 : r < 8 ? 2 : r));
    }
    std::uint8_t out[128];
    std::uint8_t* at = out;
    int count = 0;
    fe_cn_cardinal(&at, &count, bytes(digits), n);
    ASSERT_LE(count, 4 * n) << digits;
    ASSERT_EQ(at, out + count);
  }
}

TEST(TxtfeCnNumbers, DigitStringsAndTheirRoom) {
  EXPECT_EQ(digit_hanzi("10.1", true), "幺零点幺");
  EXPECT_EQ(digit_hanzi("10.1", false), "一零点一");
  EXPECT_EQ(digit_hanzi("", true), "");
  // Room for fewer characters than the string: nothing written.
  std::uint8_t out[8] = {};
  int room = 5;
  EXPECT_FALSE(fe_digit_hanzi(out, 3, &room, bytes("123"), false));
  EXPECT_EQ(room, 0);
  EXPECT_EQ(out[0], 0);
  // A decimal reading needs four bytes a character.
  room = 11;
  EXPECT_FALSE(fe_cn_decimal(&room, bytes("123"), 3, out));
  EXPECT_EQ(room, 0);
}

TEST(TxtfeCnNumbers, TelephoneGroupsByPrefixAndLength) {
  const struct {
    const char* digits;
    std::vector<int> groups;
  } cases[] = {
      {"13812345678", {3, 4, 4}},  // prefix 13
      {"0105123456", {3, 3, 4}},   // prefix 010
      {"01381234567", {4, 3, 4}},  // prefix 013 before 0
      {"08281234567", {2, 3, 2, 4}},  // a first group of 5 reads 2 and 3
      {"075512345678", {4, 4, 4}},
      {"1234567", {3, 4}},         // below 8 digits no prefix is tried
      {"12345", {2, 3}},
      {"987654321", {2, 4, 3}},    // no prefix: 4 + 5 cannot, 3 + 4 + 2, read backwards
      {"98765432109", {3, 4, 4}},
      {"1234", {4}},
  };
  for (const auto& c : cases) EXPECT_EQ(groups_of(c.digits), c.groups) << c.digits;
  // The prefixes see 幺 and 两 as 1 and 2.
  std::uint8_t hanzi[8];
  int room = sizeof hanzi;
  fe_digit_hanzi(hanzi, 2, &room, bytes("12"), true);
  EXPECT_TRUE(fe_phone_prefix("0;12", hanzi, room));
  EXPECT_FALSE(fe_phone_prefix("13;15", hanzi, room));
  EXPECT_FALSE(fe_phone_prefix("123", hanzi, room));  // longer than the digits
}

TEST(TxtfeCnNumbers, SplitsIntoFoursThenThrees) {
  std::uint8_t g[16];
  int n = 16;
  EXPECT_FALSE(fe_split_groups(5, g, &n));
  const struct {
    int count;
    std::vector<int> parts;
  } cases[] = {{4, {4}}, {6, {4, 2}}, {7, {4, 3}}, {8, {4, 4}}, {9, {3, 4, 2}}, {13, {4, 3, 4, 2}}};
  for (const auto& c : cases) {
    n = 16;
    ASSERT_TRUE(fe_split_groups(c.count, g, &n)) << c.count;
    EXPECT_EQ(std::vector<int>(g, g + n), c.parts) << c.count;
  }
}

}  // namespace cn_numbers_test
