/*
 * Builds a small Chinese lexicon with the writer in tools/feres, loads it through an engine
 * instance and checks what the lookups return for it. The fixture owns the file bytes, the work
 * area and the instance: a test calls open or open_section first, then passes GBK text to a
 * lookup, and hands the ids and readings in the result to the POS and reading calls. A cleared
 * env->status signals damaged data, while a miss leaves it set. The long test near the end runs
 * the same calls on the shipped resource file and compares them with entries rebuilt from the
 * source dictionaries.
 */
#include "engine/text/normalise/cn_lexicon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/cnlex.h"

namespace {

constexpr const char* mandarin_lexicon = "{1dae236a-73c2-45d3-bb04-a780116bcdad}";
const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf";

// GBK: 一 d2bb, 二 b6fe, 三 c8fd, 四 cbc4, 五 cee5, 六 c1f9, 七 c6df, 八 b0cb, 九 bec5, 十 caae.
const std::string yi = "\xd2\xbb", er = "\xb6\xfe", san = "\xc8\xfd", si = "\xcb\xc4", wu = "\xce\xe5",
                  liu = "\xc1\xf9", qi = "\xc6\xdf", ba = "\xb0\xcb", jiu = "\xbe\xc5", shi = "\xca\xae";
const std::string placeholder = "\xb0\xff";  // trail 0xFF: a Cantonese placeholder column

// The low four bits of a code are the tone and the rest is a syllable number counted from 1, so
// 0x125 is text entry 17 with tone 5. A code of 0 would ask for entry -1.
std::string pinyin_of(std::uint16_t code) {
  char text[16];
  const int n = pinyin_text((code >> 4) - 1, text);
  return std::string(text, static_cast<std::size_t>(n)) + std::to_string(code & 0xf);
}

struct cn_lexicon_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{500000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  cn_models models{};

  // A failed ASSERT returns from this helper only, not from the test. env is then still null,
  // which TearDown checks before it unloads.
  void open(std::vector<std::uint8_t> file_bytes) {
    file.bytes = std::move(file_bytes);
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle->env;
    cn_lex_load(env, &models, handle->sections, nullptr);
  }
  // Puts the lexicon section under test beside the rule and speaker sections, so that each test
  // varies the lexicon alone.
  void open_section(std::vector<std::uint8_t> section) {
    open(feres::container(
        {fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
         fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
         fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                              {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})}),
         fe_test::data_section(mandarin_lexicon, std::move(section))}));
  }
  void TearDown() override {
    if (env != nullptr) {
      // A test on damaged data ends with the status at 0; setting it again lets the unload start
      // from a good status.
      env->status = 1;
      cn_lex_unload(env, &models);
    }
    if (handle != nullptr) tfe_destroy(handle);
  }
  // The index picks one of the readings of the character that r was looked up for. In a longer
  // word, r.readings belongs to the first character, so later syllables need a lookup of their
  // own.
  std::string reading(const cn_lex_result& r, int index) {
    std::uint8_t i = 0, f = 0, t = 0;
    return pinyin_of(cn_lex_char_reading(env, &models, r.readings, index, &i, &f, &t));
  }
};

std::vector<std::uint8_t> fixture() {
  using feres::pinyin_code;
  // The number after the readings is the default reading's index: 一 has yi1 at 0 and yi2 at 1, and
  // its default is 1. The number after the POS letters is the cost.
  std::vector<feres::cn_char_entry> chars = {
      {yi, {pinyin_code("yi1"), pinyin_code("yi2")}, 1, "m", 30, false},
      {er, {pinyin_code("er4")}, 0, "nvadmqrt", 31, false},  // eight POS letters
      {san, {pinyin_code("san1")}, 0, "m", 32, false},
      {si, {pinyin_code("si4")}, 0, "m", 33, false},
      {wu, {pinyin_code("wu3")}, 0, "m", 34, true},  // a one-character word only
      {placeholder, {pinyin_code("a1")}, 0, "n", 35, false},
  };
  for (const auto& c : {liu, qi, ba, jiu, shi}) chars.push_back({c, {pinyin_code("ba1")}, 0, "m", 36, false});
  // The braces hold one reading index per character, not readings: {1, 0} for 一二 means yi2 er4.
  // The last two numbers are the cost and the structure code.
  std::vector<feres::cn_word_entry> words = {
      {yi + er, {1, 0}, "n", 10, 0},
      {yi + er + san, {0, 0, 0}, "v", 11, 1},
      {yi + er + san + si, {1, 0, 0, 0}, "a", 12, 3},
      {yi + wu, {0, 0}, "n", 13, 0},  // 五 is a one-character word only but may follow
      {wu + yi, {0, 0}, "n", 13, 0},  // dropped: 五 begins no longer word
  };
  // Enough two-character words after 一 for the list to be searched by bisection.
  for (const auto& c : {san, si, liu, qi, ba, jiu, shi}) words.push_back({yi + c, {0, 0}, "n", 20, 0});
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(feres::cn_lexicon_bytes(chars, words, out, error)) << error;
  return out;
}

TEST_F(cn_lexicon_fixture, WordsOfEveryLengthWithCostsStructuresAndReadings) {
  open_section(fixture());
  ASSERT_NE(models.lexicon, nullptr);
  EXPECT_EQ(models.mode, 1);
  cn_lex_result r{};
  const std::string text = yi + er + san + si + wu;
  cn_lex_lookup(env, &models, text.data(), 4, &r);
  ASSERT_NE(env->status, 0);
  EXPECT_EQ(r.found, 1);
  // The top byte of a word id is the word's length in characters, so ids[2], a three-character
  // word, has 3 there.
  for (int n = 0; n < 4; ++n) EXPECT_EQ(r.ids[n] >> 24, static_cast<std::uint32_t>(n + 1)) << n;
  EXPECT_EQ(r.cost[0], 30);
  EXPECT_EQ(r.cost[1], 10);
  EXPECT_EQ(r.cost[2], 11);
  EXPECT_EQ(r.cost[3], 12);
  // Words of one and two characters report just their length. From three on, the high bits carry
  // the division: code 1 of 一二三 becomes 3 | 1 << 4, which is 0x13.
  EXPECT_EQ(r.structure[0], 1);
  EXPECT_EQ(r.structure[1], 2);
  EXPECT_EQ(r.structure[2], 0x13);
  EXPECT_EQ(r.structure[3], 0x44);  // 3 + 1 reported as 0x44
  EXPECT_EQ(r.default_reading, 1);
  EXPECT_EQ(r.reading1[0], 1);
  EXPECT_EQ((std::vector<int>{r.reading2[0], r.reading2[1]}), (std::vector<int>{1, 0}));
  EXPECT_EQ((std::vector<int>{r.reading4[0], r.reading4[1], r.reading4[2], r.reading4[3]}),
            (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(reading(r, 0), "yi1");
  EXPECT_EQ(reading(r, r.default_reading), "yi2");

  cn_pos_set pos{};
  cn_lex_word_pos(env, &models, r.ids[2], &pos);
  ASSERT_EQ(pos.count, 1);
  EXPECT_EQ(pos.codes[0], pos_from_letter('v'));

  // The maximum length limits the lists searched; one length only searches that list.
  cn_lex_lookup(env, &models, text.data(), 2, &r);
  EXPECT_NE(r.ids[1], 0u);
  EXPECT_EQ(r.ids[2], 0u);
  // r still holds the ids of the lookup before, so the zero in ids[1] also shows that old results
  // are cleared.
  cn_lex_lookup_len(env, &models, text.data(), 3, &r);
  EXPECT_EQ(r.ids[1], 0u);
  EXPECT_NE(r.ids[2], 0u);

  // Two-character words found by bisection, and a miss.
  for (const auto& c : {san, si, liu, qi, ba, jiu, shi}) {
    const std::string w = yi + c;
    cn_lex_lookup(env, &models, w.data(), 2, &r);
    EXPECT_NE(r.ids[1], 0u) << w;
  }
  const std::string miss = yi + yi;
  cn_lex_lookup(env, &models, miss.data(), 2, &r);
  EXPECT_EQ(r.ids[1], 0u);
  // A word that is not in the list is an ordinary result and leaves the status alone.
  EXPECT_NE(env->status, 0);
}

TEST_F(cn_lexicon_fixture, NegativeEntriesColumnsAndCharactersOutsideTheIndex) {
  open_section(fixture());
  cn_lex_result r{};
  const std::string five = wu + yi + er + san;
  cn_lex_lookup(env, &models, five.data(), 4, &r);
  EXPECT_NE(r.ids[0], 0u);
  EXPECT_EQ(r.ids[1] | r.ids[2] | r.ids[3], 0u);
  // 五 was written with cost 34, but a character marked as a one-character word only reads back
  // with cost 1. Its reading and POS are kept.
  EXPECT_EQ(r.cost[0], 1);
  EXPECT_EQ(reading(r, 0), "wu3");
  cn_pos_set pos{};
  cn_lex_word_pos(env, &models, r.ids[0], &pos);
  EXPECT_EQ(pos.codes[0], pos_from_letter('m'));

  const std::string column = placeholder + yi;
  cn_lex_lookup(env, &models, column.data(), 2, &r);
  EXPECT_NE(r.ids[0], 0u);
  EXPECT_EQ(reading(r, 0), "a1");

  // The index starts at lead byte 0xb0 and trail byte 0xa1. The first string has a lead below that
  // range, the second a trail below it.
  for (const std::string& outside : {std::string("\xa3\xa1\xd2\xbb"), std::string("\xd2\x80\xd2\xbb")}) {
    // A stale id, so that the 0 expected below can come only from the lookup.
    r.ids[0] = 99;
    cn_lex_lookup(env, &models, outside.data(), 2, &r);
    EXPECT_EQ(r.ids[0], 0u);
  }

  // Eight POS letters give seven codes.
  cn_lex_lookup(env, &models, er.data(), 1, &r);
  cn_lex_word_pos(env, &models, r.ids[0], &pos);
  // Codes are places in the letter list tested in PosLetters: n is 6, v is 13 and r is 17. The
  // eighth letter, t, is cut off.
  ASSERT_EQ(pos.count, 7);
  EXPECT_EQ(pos.codes[0], 6);
  EXPECT_EQ(pos.codes[1], 13);
  EXPECT_EQ(pos.codes[6], 17);
  // Unknown word ids.
  cn_lex_word_pos(env, &models, 0x5000000u, &pos);
  // An id whose length byte is 5 belongs to no list and falls back to a single noun code (6) with
  // weight 0.
  EXPECT_EQ(pos.count, 1);
  EXPECT_EQ(pos.codes[0], 6);
  EXPECT_EQ(pos.weights[0], 0);
  cn_role_set roles{};
  cn_lex_word_roles(env, &models, 0, &roles);
  EXPECT_EQ(roles.count, 0);
}

TEST_F(cn_lexicon_fixture, ListSizesPastTheSectionClearTheStatus) {
  std::vector<std::uint8_t> bytes = fixture();
  // The record of 一: its index entry holds its offset; its role word follows the header.
  const std::size_t entry = 8 + 4 * static_cast<std::size_t>((0xbb - 0xa1) * 72 + (0xd2 - 0xb0));
  const std::uint32_t record = bytes[entry] | bytes[entry + 1] << 8 | bytes[entry + 2] << 16 | bytes[entry + 3] << 24;
  // Size kind 2 with every list at 4,095 words: far past the section's end.
  bytes[record + 2] = 0x00;
  bytes[record + 3] = 0xbf;
  for (std::size_t k = 4; k < 8; ++k) bytes[record + k] = 0xff;
  open_section(bytes);
  cn_lex_result r{};
  const std::string text = yi + er;
  cn_lex_lookup(env, &models, text.data(), 2, &r);
  EXPECT_EQ(r.ids[1], 0u);
  // Unlike a miss, a list that runs past the section counts as damage: no id is given and the
  // status is cleared.
  EXPECT_EQ(env->status, 0);
}

// A resource file without a lexicon section is accepted. The lookup then still clears old ids, and
// the status stays set.
TEST_F(cn_lexicon_fixture, MissingLexiconFindsNothing) {
  open(fe_test::basic_file().bytes);
  EXPECT_EQ(models.lexicon, nullptr);
  cn_lex_result r{};
  r.ids[0] = 5;
  cn_lex_lookup(env, &models, yi.data(), 1, &r);
  EXPECT_EQ(r.ids[0], 0u);
  EXPECT_NE(env->status, 0);
}

TEST(PosLetters, Conversions) {
  const std::string letters = "acdfmn|pqstuvhkorRy}";
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(pos_from_letter(static_cast<std::uint8_t>(letters[static_cast<std::size_t>(i)])), i + 1);
    EXPECT_EQ(pos_to_letter(static_cast<std::uint8_t>(i + 1)), letters[static_cast<std::size_t>(i)]);
  }
  // An unknown letter becomes a noun (6) in one function and 0 in the other, so callers can't swap
  // the two. Codes past 20 have no letter and give 0.
  EXPECT_EQ(pos_from_letter('z'), 6);
  EXPECT_EQ(pos_from_code_letter('z'), 0);
  EXPECT_EQ(pos_to_letter(21), 0);
}

// The shipped lexicon: every word the builder writes reads back with its readings and POS.
TEST_F(cn_lexicon_fixture, ShippedLexiconReadsBackEveryWord) {
  // The staged file and the system dictionaries used below must be present; without them the test
  // fails rather than being skipped.
  ASSERT_TRUE(std::filesystem::exists(staged)) << staged;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(fe_test::read_file(staged, &bytes)) << staged;
  open(std::move(bytes));
  ASSERT_NE(models.lexicon, nullptr);

  cn_lex_result r{};
  const std::string bank = "\xd2\xf8\xd0\xd0";  // 银行
  cn_lex_lookup(env, &models, bank.data(), 2, &r);
  ASSERT_NE(r.ids[1], 0u);
  EXPECT_EQ(reading(r, r.reading2[0]), "yin2");
  // The word's second index refers to the readings of 行, while r.readings is the list of 银. The
  // second character is therefore looked up into a result of its own.
  cn_lex_result second{};
  cn_lex_lookup(env, &models, bank.data() + 2, 1, &second);
  EXPECT_EQ(reading(second, r.reading2[1]), "hang2");
  cn_pos_set pos{};
  cn_lex_word_pos(env, &models, r.ids[1], &pos);
  EXPECT_EQ(pos.codes[0], pos_from_letter('n'));
  // A character heard mostly unstressed in frequent words keeps its toned reading first (欢 of
  // 喜欢, 西 of 东西); a particle (得) and one whose customary reading is neutral (的) keep theirs.
  const struct {
    std::string gbk;
    const char* first;
  } firsts[] = {{"\xbb\xb6", "huan1"}, {"\xce\xf7", "xi1"}, {"\xb5\xc3", "de5"}, {"\xb5\xc4", "de5"},
                {"\xcf\xb2", "xi3"}};
  for (const auto& f : firsts) {
    cn_lex_result c{};
    cn_lex_lookup(env, &models, f.gbk.data(), 1, &c);
    ASSERT_NE(c.ids[0], 0u) << f.first;
    EXPECT_EQ(reading(c, 0), f.first);
  }
  const std::string like = "\xcf\xb2\xbb\xb6";  // 喜欢
  cn_lex_lookup(env, &models, like.data(), 2, &r);
  ASSERT_NE(r.ids[1], 0u);
  cn_lex_lookup(env, &models, like.data() + 2, 1, &second);
  EXPECT_EQ(reading(second, r.reading2[1]), "huan1");
  // A word whose last syllable is unstressed says so in the readings file (尾巴 wei3 ba5), now
  // that 巴 itself reads ba1.
  const std::string tail = "\xce\xb2\xb0\xcd";  // 尾巴
  cn_lex_lookup(env, &models, tail.data(), 2, &r);
  ASSERT_NE(r.ids[1], 0u);
  cn_lex_lookup(env, &models, tail.data() + 2, 1, &second);
  EXPECT_EQ(reading(second, r.reading2[1]), "ba5");

  std::vector<feres::cn_char_entry> chars;
  std::vector<feres::cn_word_entry> words;
  std::string error;
  // Rebuilds the entries from the same kind of sources, so a shipped file that no longer agrees
  // with them fails in the loops below.
  ASSERT_TRUE(feres::cn_lexicon_sources("/usr/lib/python3/dist-packages/jieba/dict.txt",
                                        "/usr/share/unicode/Unihan_Readings.txt.bz2",
                                        std::string(VEK_SOURCE_DIR) + "/data/engine/tts/cn_word_readings.txt", chars,
                                        words, error))
      << error;
  // The bytes are not used; the writer runs here for its list of dropped words, which cannot be
  // expected in the shipped file.
  std::vector<std::uint8_t> unused;
  std::vector<std::string> dropped;
  ASSERT_TRUE(feres::cn_lexicon_bytes(chars, words, unused, error, &dropped)) << error;
  const std::set<std::string> left_out(dropped.begin(), dropped.end());
  std::size_t checked = 0;
  for (const auto& w : words) {
    if (left_out.count(w.gbk) != 0) continue;
    const int n = static_cast<int>(w.gbk.size() / 2);
    // GBK takes two bytes per character, and the id for length n is stored at n - 1. Searching one
    // length keeps shorter words from hiding a missing one.
    cn_lex_lookup_len(env, &models, w.gbk.data(), n, &r);
    ASSERT_NE(r.ids[n - 1], 0u) << w.gbk;
    const std::uint8_t* idx = n == 2 ? r.reading2 : n == 3 ? r.reading3 : r.reading4;
    for (int s = 0; s < n; ++s) ASSERT_EQ(idx[s], w.reading_index[static_cast<std::size_t>(s)]) << w.gbk;
    ++checked;
  }
  for (const auto& c : chars) {
    cn_lex_lookup(env, &models, c.gbk.data(), 1, &r);
    ASSERT_NE(r.ids[0], 0u) << c.gbk;
    ASSERT_EQ(cn_lex_char_reading(env, &models, r.readings, 0, nullptr, nullptr, nullptr), c.readings[0]);
  }
  // Keeps the loops from passing on an almost empty word list; the next line allows fewer than one
  // word in fifty to be dropped.
  EXPECT_GT(checked, 200000u);
  EXPECT_LT(dropped.size(), words.size() / 50);
  EXPECT_NE(env->status, 0);
}

TEST(ChineseLexiconWriter, StructureCodesAreTheLookupsGroups) {
  // The writer's code c is reported as 3 | c << 4 or 4 | c << 4 (0x34 as 0x44), whose high bits
  // are a boundary mask from bit 0: 0x13 is 1 + 2, 0x23 2 + 1, 0x14 1 + 3, 0x24 2 + 2, 0x44 3 + 1.
  const std::map<std::string, int> known = {{yi + er, 1}, {san + si, 1}, {er + san, 1}, {er + san + si, 1},
                                            {yi + er + san, 1}};
  // 一二三四 can be divided in all three ways with the known words, and 2 + 2 is chosen. 一二三五 can't be
  // 2 + 2 because 三五 is unknown, so 3 + 1 is left. With no known part, as in 五六七, the code is 0.
  const struct {
    std::string word;
    int code;
  } cases[] = {
      {yi + er + wu, 2},        // 2 + 1
      {wu + er + san, 1},       // 1 + 2
      {yi + er + san + si, 2},  // 2 + 2
      {wu + er + san + si, 1},  // 1 + 3
      {yi + er + san + wu, 3},  // 3 + 1
      {wu + liu + qi, 0},
  };
  for (const auto& tc : cases) EXPECT_EQ(feres::cn_structure_code(tc.word, known), tc.code) << tc.word.size();
}

}  // namespace
