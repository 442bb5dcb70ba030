/*
 * Pins down how lines are trimmed and split into tokens, using short literals that mix control and
 * non-ASCII bytes.
 */
#include "engine/trellis/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace trellisres {
namespace {

TEST(TextLines, TrimKeepsHighBytes) {
  EXPECT_EQ(trim_line(" \t\r\x01word\x7f\r\n "), "word\x7f");
  EXPECT_EQ(trim_line("\xb0\xa1 \xe4\xb8\xad"), "\xb0\xa1 \xe4\xb8\xad");  // GBK and UTF-8 pass
  EXPECT_EQ(trim_line(" \t "), "");
}

// With "=" as the separator, the spaces around it still go, so pieces are trimmed too.
TEST(TextLines, SplitDropsEmptyPiecesAndCutsLongOnes) {
  std::vector<std::string_view> t;
  split_tokens("  cat\t\tK  AE T\x02 ", kDictSeps, t);
  EXPECT_EQ(t, (std::vector<std::string_view>{"cat", "K", "AE", "T"}));
  split_tokens("ngram 1 = 5", "=", t);
  EXPECT_EQ(t, (std::vector<std::string_view>{"ngram 1", "5"}));
  // The 700-byte token loses its tail: still three pieces come back.
  const std::string long_token(700, 'x');
  split_tokens("a " + long_token + " b", kDictSeps, t);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].size(), kTokenMax);
  split_tokens("\r\n\r\n", kLineSeps, t);
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace trellisres
