#include "engine/framework/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(FrontBytes, DecimalDigitsBothWays) {
  char out[12];
  EXPECT_EQ(dec_from_int(0, out), 1);
  EXPECT_EQ(std::string(out, 1), "0");
  EXPECT_EQ(dec_from_int(1000, out), 4);
  EXPECT_EQ(std::string(out, 4), "1000");
  EXPECT_EQ(dec_from_int(4294967295u, out), 10);
  EXPECT_EQ(std::string(out, 10), "4294967295");

  const struct {
    const char* bytes;
    int length;
    int value;
  } cases[] = {
      {"  - 42x", 7, -42}, {"abc", 3, 0}, {"12", 1, 1}, {"", 0, 0}, {"\t\n 7", 4, 7}, {"-", 1, 0},
      // No overflow check: the sum wraps at 32 bits.
      {"4294967297", 10, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(dec_to_int(c.bytes, c.length), c.value) << c.bytes;
}

TEST(FrontBytes, FindAndSearch) {
  const char text[] = "abcabd\xb0\xa1z";
  EXPECT_EQ(bytes_find(text, 9, 0xa1), text + 7);
  EXPECT_EQ(bytes_find(text, 6, 'z'), nullptr);

  EXPECT_EQ(bytes_search(text, 9, "", 0), text);
  EXPECT_EQ(bytes_search(text, 9, "abd", 3), text + 3);   // after a partial match
  EXPECT_EQ(bytes_search(text, 9, "\xa1z", 2), text + 7);  // at the very end
  EXPECT_EQ(bytes_search(text, 2, "abc", 3), nullptr);     // text shorter than the pattern
  EXPECT_EQ(bytes_search(text, 9, "abx", 3), nullptr);
  const char aaaab[] = "aaaab";
  EXPECT_EQ(bytes_search(aaaab, 5, "aaab", 4), aaaab + 1);  // the failure table backs up

  // The fixed failure table serves patterns up to 257 bytes; a longer pattern gets a table of its
  // own size, so every length is found where it occurs (here after a near miss at the start).
  std::string hay = std::string(299, 'q') + "x" + std::string(600, 'q');
  for (int n : {256, 257, 258, 600}) {
    std::string p(static_cast<std::size_t>(n), 'q');
    EXPECT_EQ(bytes_search(hay.data(), static_cast<int>(hay.size()), p.data(), n), hay.data() + (n < 300 ? 0 : 300)) << n;
  }
  std::string p601(601, 'q');
  EXPECT_EQ(bytes_search(hay.data(), static_cast<int>(hay.size()), p601.data(), 601), nullptr);
}

TEST(FrontBytes, Compare) {
  EXPECT_EQ(bytes_compare("ab", 2, "abc", 3), -1);
  EXPECT_EQ(bytes_compare("abc", 3, "ab", 2), 1);
  EXPECT_EQ(bytes_compare("abc", 3, "abc", 3), 0);
  EXPECT_EQ(bytes_compare("\xb0", 1, "a", 1), 1);  // bytes are unsigned
  EXPECT_EQ(bytes_compare_n("abx", "aby", 2), 0);
  EXPECT_EQ(bytes_compare_n("abx", "aby", 3), -1);
  EXPECT_EQ(bytes_compare_nocase("HeLLo", "hello", 5), 0);
  // Only letters fold: '[' (0x5b) and '{' (0x7b), or '@' and '`', differ only in bit 0x20 too.
  EXPECT_NE(bytes_compare_nocase("[", "{", 1), 0);
  EXPECT_EQ(bytes_compare_nocase("`", "@", 1), 1);
}

TEST(FrontBytes, RingWrapsAndRefuses) {
  unsigned char storage[8];
  ring r;
  EXPECT_EQ(ring_init(nullptr, storage, 8), 0);
  EXPECT_EQ(ring_init(&r, storage, 8), -1);
  EXPECT_EQ(ring_write(&r, "abcdefg", 7), -1);
  EXPECT_EQ(ring_write(&r, "h", 1), 0);  // capacity 8 holds 7
  EXPECT_EQ(ring_write(&r, "h", 0), 0);
  EXPECT_EQ(ring_write(&r, nullptr, 1), 0);

  char out[16] = {};
  int n = 3;
  EXPECT_EQ(ring_read(&r, out, &n), -1);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(ring_write(&r, "xyz", 3), -1);  // wraps
  n = 0;
  EXPECT_EQ(ring_read(&r, nullptr, &n), 0);  // a query
  EXPECT_EQ(n, 7);
  n = 10;
  EXPECT_EQ(ring_read(&r, out, &n), -1);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(std::string(out, 7), "defgxyz");

  // Asking for 10 with 4 held reads 4; a negative count reads nothing and reports 0.
  ASSERT_EQ(ring_write(&r, "1234", 4), -1);
  n = -5;
  EXPECT_EQ(ring_read(&r, out, &n), 0);
  EXPECT_EQ(n, 0);
  n = 10;
  EXPECT_EQ(ring_read(&r, out, &n), -1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(out, 4), "1234");
  n = 2;
  EXPECT_EQ(ring_read(&r, out, &n), 0);  // nothing held
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ring_read(&r, out, nullptr), 0);
  n = 3;
  EXPECT_EQ(ring_read(nullptr, out, &n), 0);
  EXPECT_EQ(n, 0);
}
