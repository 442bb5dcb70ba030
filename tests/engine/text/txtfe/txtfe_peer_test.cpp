// The paper-text front end beside the text-processing plug-in's front end (engine/text/normalise):
// the two keep their own symbol readings and number readers. Where both read the same thing the
// same way the expectations are shared; where their tables differ for the same GBK code the
// difference is stated here, so that neither is "mended" from the other.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/text/normalise/cn_numerals.h"
#include "engine/text/normalise/en_numbers.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/txtfe/cn_numbers.h"
#include "engine/text/txtfe/en_numbers.h"
#include "engine/text/txtfe/pinyin.h"
#include "engine/text/txtfe/symbols.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

namespace txtfe_peer_test {

void peer_collect(tfe_env*, void* user, const char* word, int length) {
  auto* out = static_cast<std::string*>(user);
  if (!out->empty()) *out += ' ';
  *out += length == -1 ? std::string(word) : std::string(word, static_cast<std::size_t>(length));
}

std::string peer_normalise_integer(const std::string& digits, int ordinal) {
  tfe_env env{};
  env.status = 1;
  std::string out;
  en_read_integer(&env, digits.data(), static_cast<int>(digits.size()), peer_collect, &out, ordinal);
  return out;
}

std::string peer_txtfe_integer(const std::string& digits, int ordinal) {
  txtfe_testutil::recording_world w;
  txtfe::fe_en_cardinal(w.context(), reinterpret_cast<const std::uint8_t*>(digits.data()),
                        static_cast<std::uint32_t>(digits.size()), w.dispatcher(), ordinal);
  return w.rec.joined();
}

TEST(TxtfePeers, NumbersBothFrontEndsReadAlike) {
  struct row {
    const char* digits;
    int ordinal;
    const char* words;
  };
  const row rows[] = {{"115", 0, "one hundred and fifteen"},
                      {"1005", 0, "one thousand and five"},
                      {"21", 1, "twenty first"}};
  for (const row& r : rows) {
    EXPECT_EQ(peer_txtfe_integer(r.digits, r.ordinal), r.words) << r.digits;
    EXPECT_EQ(peer_normalise_integer(r.digits, r.ordinal), r.words) << r.digits;
  }
}

TEST(TxtfePeers, TheSymbolTablesDifferWhereStated) {
  // Codes both tables hold whose English reading differs.
  const std::set<std::uint16_t> english_differs = {0xA1D3, 0xA1E7, 0xA2E3};
  std::set<std::uint16_t> differing;
  for (const txtfe::fe_symbol_row& r : txtfe::fe_symbol_table) {
    const char* chinese = symbol_reading_a(r.code, false);
    const char* english = symbol_reading_a(r.code, true);
    ASSERT_NE(english, nullptr) << std::hex << r.code;
    EXPECT_STREQ(chinese, r.chinese) << std::hex << r.code;
    if (std::string(english) != r.english) differing.insert(r.code);
  }
  EXPECT_EQ(differing, english_differs);
  EXPECT_STREQ(txtfe::fe_symbol_table[18].english, "contor integral");  // the other reads "contour integral"
  EXPECT_STREQ(symbol_reading_a(0xA1D3, true), "contour integral");
  // Rows only the other front end reads.
  for (std::uint16_t code : {0xA1F0, 0xA848}) {
    EXPECT_NE(symbol_reading_a(code, true), nullptr) << std::hex << code;
    bool ours = false;
    for (const txtfe::fe_symbol_row& r : txtfe::fe_symbol_table) ours = ours || r.code == code;
    EXPECT_FALSE(ours) << std::hex << code;
  }
}

// Chinese numbers: the two readers are separate code with their own grouping rules; where both
// read alike (values, a decimal, a mobile number's groups) one table holds them, so a divergence
// shows here.
TEST(TxtfePeers, ChineseNumbersBothFrontEndsReadAlike) {
  const struct {
    const char* digits;
    const char* reading;  // GBK
  } values[] = {{"2024", "\xc1\xbd\xc7\xa7\xc1\xe3\xb6\xfe\xca\xae\xcb\xc4"},  // 两千零二十四
                {"0.5", "\xc1\xe3\xb5\xe3\xce\xe5"},                              // 零点五
                {"120000", "\xca\xae\xb6\xfe\xcd\xf2"}};                            // 十二万
  for (const auto& v : values) {
    const int n = static_cast<int>(std::strlen(v.digits));
    std::uint8_t ours[64];
    int room = sizeof ours;
    ASSERT_TRUE(txtfe::fe_cn_decimal(&room, reinterpret_cast<const std::uint8_t*>(v.digits), n, ours));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ours), static_cast<std::size_t>(room)), v.reading) << v.digits;
    char theirs[64];
    int cap = sizeof theirs;
    ASSERT_EQ(cn_read_number(v.digits, n, theirs, &cap), -1);
    EXPECT_EQ(std::string(theirs, static_cast<std::size_t>(cap)), v.reading) << v.digits;
  }
  const std::string mobile = "13812345678";
  std::uint8_t hanzi[64];
  int room = sizeof hanzi;
  ASSERT_TRUE(txtfe::fe_digit_hanzi(hanzi, static_cast<int>(mobile.size()), &room,
                                    reinterpret_cast<const std::uint8_t*>(mobile.data()), false));
  std::uint8_t ours[64], theirs[16] = {};
  const int n_ours = txtfe::fe_phone_groups(room, ours, hanzi);
  const int n_theirs = phone_group_digits(reinterpret_cast<const char*>(hanzi), room, theirs);
  EXPECT_EQ(std::vector<int>(ours, ours + n_ours), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(std::vector<int>(theirs, theirs + n_theirs), (std::vector<int>{3, 4, 4}));
}

// The two pinyin tables: this front end's 696 rows are the other's 698 without "seh" and "zeh", so
// the same syllable has another number past them (the codes are never shared).
TEST(TxtfePeers, ThePinyinTablesDifferByTwoRows) {
  std::set<std::string> theirs, ours;
  char buffer[32];
  for (int row = 0; row < pinyin_row_count; ++row) {
    const int n = pinyin_text(row, buffer);
    if (n > 0) theirs.insert(std::string(buffer, static_cast<std::size_t>(n)));
  }
  for (const auto& r : txtfe::fe_pinyin_table) ours.insert(r.text);
  std::vector<std::string> only_theirs, only_ours;
  for (const auto& t : theirs)
    if (ours.count(t) == 0) only_theirs.push_back(t);
  for (const auto& t : ours)
    if (theirs.count(t) == 0) only_ours.push_back(t);
  EXPECT_EQ(only_theirs, (std::vector<std::string>{"seh", "zeh"}));
  EXPECT_TRUE(only_ours.empty());
  EXPECT_EQ(ours.size(), 696u);
}

}  // namespace txtfe_peer_test
