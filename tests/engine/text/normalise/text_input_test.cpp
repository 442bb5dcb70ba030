#include "engine/text/normalise/text_input.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"

namespace {

using token = std::pair<int, std::string>;

struct input_fixture : ::testing::Test {
  fe_test::work_area work{1 << 16};
  tfe_env* env = nullptr;
  fe_test::text_reader reader;
  fe_test::string_source& source = reader.source;
  fe_object* tables = nullptr;
  fe_object* input = nullptr;

  void SetUp() override {
    ASSERT_TRUE(pool_init(&env, work.data(), work.size));
    ASSERT_TRUE(reader.make(env));
    tables = reader.tables;
    input = reader.input;
  }

  token next(int capacity = 64) {
    char out[64] = {};
    int length = capacity;
    int kind = static_cast<int>(fe_call(env, input, input_decode, reinterpret_cast<fe_word>(out),
                                        reinterpret_cast<fe_word>(&length)));
    return {kind, std::string(out, static_cast<std::size_t>(length))};
  }

  std::vector<token> all(std::uint16_t code_page, const std::string& text) {
    fe_call(env, input, input_set_code_page, code_page);
    source.text = text;
    fe_call(env, input, input_reset);
    std::vector<token> got;
    for (int i = 0; i < 100; ++i) {
      token t = next();
      if (t.first == 0) break;
      got.push_back(t);
    }
    return got;
  }
};

struct decode_case {
  const char* name;
  std::uint16_t code_page;
  std::string bytes;
  std::vector<token> tokens;
};

TEST_F(input_fixture, DecodesEachCodePageIntoTokens) {
  const std::vector<decode_case> cases = {
      {"full-width AB then 1, no tables", 936, "\xa3\xc1\xa3\xc2\xa3\xb1", {{5, "AB"}, {3, "1"}}},
      {"a GBK stop is a token of its own", 936, "\xa1\xa3\xa1\xa3", {{2, "\xa1\xa3"}, {2, "\xa1\xa3"}}},
      {"letters then hanzi", 936, "abc\xd6\xd0\xce\xc4", {{5, "abc"}, {6, "\xd6\xd0\xce\xc4"}}},
      {"CR dropped, LF a symbol", 936, "a\r\nb", {{5, "a"}, {2, "\xdc\x87"}, {5, "b"}}},
      {"ASCII punctuation full width, $ and ~", 936, "1,$~", {{3, "1"}, {2, "\xa3\xac"}, {2, "\xa1\xe7"}, {2, "\xa1\xab"}}},
      {"a pair outside GBK is dropped", 936, "\x81\x30x", {{5, "x"}}},
      {"four-byte sequence without tables is dropped", 936, "\x81\x30\x81\x30z", {{5, "z"}}},
      {"UTF-16 surrogate pair is a space", 1200, std::string("\x3d\xd8\x00\xde", 4), {{2, "\xa1\xa1"}}},
      {"UTF-16BE letters", 1201, std::string("\x00\x41\x00\x42", 4), {{5, "AB"}}},
      {"UTF-8 cut mid-sequence", 65001, "ab\xe4\xb8", {{5, "ab"}}},
      {"UTF-8 stray continuation and F8 dropped", 65001, "a\x80\xf8" "b", {{5, "ab"}}},
      {"UTF-8 euro sign", 65001, "\xe2\x82\xac", {{2, "\xa2\xe3"}}},
      {"437 high bytes are letters", 437, "a\x82\x41", {{5, "a\x82" "A"}}},
      {"23456 table, unmapped byte ends the token", 23456, "a\x2a" "b", {{8, std::string("\x61", 1)}, {8, "b"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(all(c.code_page, c.bytes), c.tokens) << c.name;
  }
}

TEST_F(input_fixture, KindChangeIsHeldForTheNextCallAndCapacityEndsAToken) {
  fe_call(env, input, input_set_code_page, 936);
  source.text = "abcd12";
  fe_call(env, input, input_reset);
  EXPECT_EQ(next(3), token(5, "ab"));  // at most 1 byte of room left ends the call
  EXPECT_EQ(next(), token(5, "cd"));
  EXPECT_EQ(fe_call(env, input, input_position), 4);  // the held digit is not counted as read
  EXPECT_EQ(next(), token(3, "12"));
  EXPECT_EQ(next(), token(0, ""));
}

TEST_F(input_fixture, SwitchingCodePageMidTextLosesAndRepeatsNothing) {
  fe_call(env, input, input_set_code_page, 936);
  source.text = "ab\xa1\xa3" "cd1\xe2\x82\xac" "e";
  fe_call(env, input, input_reset);
  EXPECT_EQ(next(), token(5, "ab"));
  EXPECT_EQ(next(), token(2, "\xa1\xa3"));
  EXPECT_EQ(next(), token(5, "cd"));  // the digit is held by the old decoder
  fe_call(env, input, input_set_code_page, 65001);
  EXPECT_EQ(fe_call(env, input, input_code_page), 65001);
  EXPECT_EQ(next(), token(3, "1"));
  EXPECT_EQ(next(), token(2, "\xa2\xe3"));
  EXPECT_EQ(next(), token(5, "e"));
  fe_call(env, input, input_set_code_page, 12345);  // no decoder: ignored
  EXPECT_EQ(fe_call(env, input, input_code_page), 65001);
}

TEST_F(input_fixture, MapperRulesWithoutTables) {
  auto* t = reinterpret_cast<char_tables*>(tables);
  struct map_case {
    std::uint32_t c;
    int kind;
    std::string bytes;
  };
  const std::vector<map_case> cases = {
      {0x0259, 5, "\xc1"},              // schwa, a phonetic letter
      {0x02c8, 5, "\xcd"},              // stress mark
      {'\t', 2, "\xa1\xa1"},
      {0x01, 0, ""},
      {0x20ac, 2, "\xa2\xe3"},
      {0x1f600, 2, "\xa1\xa1"},         // beyond the basic plane
      {0x4e2d, 2, "\xa1\xa1"},          // no code table: unmapped
  };
  for (const auto& c : cases) {
    unsigned char out[2] = {};
    int kind = map_code_point(env, t, c.c, out);
    EXPECT_EQ(kind, c.kind) << std::hex << c.c;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.bytes.size()), c.bytes) << std::hex << c.c;
  }
}

// The 107 symbols with a low trail byte agree with the system's GBK converter.
TEST(char_tables, LowTrailSymbolsAgreeWithIconv) {
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int found = 0;
  for (unsigned lead : {0xa8u, 0xa9u}) {
    for (unsigned trail = 0x40; trail <= (lead == 0xa8 ? 0x7eu : 0x70u); ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[4] = {};
      char* ip = in;
      char* op = out;
      std::size_t il = 2;
      std::size_t ol = 4;
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) continue;
      std::uint32_t c = static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                        static_cast<unsigned char>(out[2]) << 16;
      EXPECT_EQ(gbk_low_trail_symbol(c), (lead << 8) | trail) << std::hex << c;
      ++found;
    }
  }
  iconv_close(cd);
  EXPECT_EQ(found, 107);
  EXPECT_EQ(gbk_low_trail_symbol(0x4e2d), 0);
}

}  // namespace
