#include "engine/lm/byte_strings.h"

#include <gtest/gtest.h>

#include <string>

namespace ngramkit {
namespace {

TEST(ToolkitByteStrings, ParseDecimal) {
  const struct {
    const char* text;
    int length;
    int value;
  } cases[] = {
      {"  -12ab", 7, -12}, {"- 7", 3, -7},  {"+5", 2, 0},          {"12", 1, 1},
      {"-", 1, 0},         {"", 0, 0},      {"\x01\x1f 42", 5, 42}, {"2147483648", 10, -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text, c.length), c.value) << c.text;
}

TEST(ToolkitByteStrings, FindBytes) {
  const char aaab[] = "aaab";
  EXPECT_EQ(findBytes(aaab, 4, "aab", 3), aaab + 1);
  const char ab[] = "ab";
  EXPECT_EQ(findBytes(ab, 2, "abc", 3), nullptr);
  EXPECT_EQ(findBytes(ab, 2, "", 0), ab);
  const char abab[] = "xabaabab";
  EXPECT_EQ(findBytes(abab, 8, "abab", 4), abab + 4);
  // No terminating zero is needed: the search stays within the length.
  const char cut[] = {'a', 'b', 'c'};
  EXPECT_EQ(findBytes(cut, 2, "bc", 2), nullptr);
  // The fixed table's 257 bytes and one more.
  const std::string text = std::string(400, 'a') + "b";
  for (int n : {257, 258, 400}) {
    const std::string pattern = std::string(static_cast<std::size_t>(n - 1), 'a') + "b";
    EXPECT_EQ(findBytes(text.data(), 401, pattern.data(), n), text.data() + 401 - n) << n;
  }
}

TEST(ToolkitByteStrings, CompareBytes) {
  EXPECT_EQ(compareBytes("ab", 2, "abc", 3), -1);
  EXPECT_EQ(compareBytes("b", 1, "abc", 3), 1);
  EXPECT_EQ(compareBytes("", 0, "", 0), 0);
  EXPECT_EQ(compareBytes("\x80", 1, "\x7f", 1), 1);  // unsigned bytes
  EXPECT_EQ(compareBytes("abc", 3, "ab", 2), 1);     // longer is greater
}

}  // namespace
}  // namespace ngramkit
