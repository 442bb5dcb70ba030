/*
 * Checks that lexicon sections produced by the writer tools can be opened, searched and decoded by
 * the engine, and that damaged sections are refused. Entries are written from a short notation,
 * turned into section bytes and packed into a resource file, over which a real instance is
 * created. A lookup gives candidates, and the position in a candidate is what decoding and the
 * value readers take. The fixture opens its own lexicon on the instance's sections, so it has to
 * close it before the instance goes. The last tests do the same with the staged resource file and
 * compare it with the word lists on disk.
 */
#include "engine/text/normalise/en_lexicon.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/enlex.h"
#include "tools/feres/feres.h"

namespace {

constexpr const char* main_id = "{4b8b5553-fb88-41af-abfb-20a87409471f}";
constexpr const char* exceptions_id = "{6ddd7e81-6f3f-47aa-91da-22b580486cbb}";

// An entry from "ph ph 1 ; ph 0" syllables.
feres::lex_entry entry(const std::string& word, const std::string& syllables, int value_a = 1, int value_b = 0) {
  feres::lex_entry e;
  e.letters = word;
  std::string stresses;
  std::string token;
  // The loop runs one step past the end and reads a space there, so the last token is completed
  // like the others.
  for (std::size_t i = 0; i <= syllables.size(); ++i) {
    const char c = i < syllables.size() ? syllables[i] : ' ';
    if (c != ' ') {
      token += c;
      continue;
    }
    if (token == "0" || token == "1") {
      // The first 1 becomes y, the primary stress, and a later 1 becomes z, a secondary one; 0
      // becomes a. So "ih n 1 ; t er 0 ; n ae 1" gives yaz. The semicolons are just for the
      // reader: the digits mark the syllables.
      stresses += token == "0" ? 'a' : stresses.find('y') == std::string::npos ? 'y' : 'z';
    } else if (!token.empty() && token != ";") {
      e.phones.push_back(static_cast<std::uint8_t>(feres::en_phone_number(token)));
    }
    token.clear();
  }
  e.pattern = feres::stress_pattern_of(stresses);
  e.value_a = value_a;
  e.value_b = value_b;
  return e;
}

std::string phones_of(const lexeme& x) {
  std::string out;
  for (int i = 0; i < x.phone_count; ++i) out += std::string(i != 0 ? " " : "") + phone_name(x.phones[i]);
  return out;
}

// A front end instance over a file holding the lexicon sections.
struct lexicon_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{600000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  lexicon lex{};
  bool opened = false;

  // The rule sections go in empty, ahead of the lexicon under test. A test that wants creation to
  // fail passes the expected code; handle and env then stay null.
  void make(std::vector<feres::section> lexicon_sections, std::uint32_t expected = tfe_ok) {
    std::vector<feres::section> all = {
        fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
        fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
        fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                             {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})})};
    for (auto& s : lexicon_sections) all.push_back(std::move(s));
    file.bytes = feres::container(all);
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), expected);
    if (handle != nullptr) env = handle->env;
  }
  // The exceptions section is left out when there are no exceptions, so most tests search the main
  // section alone.
  void make_words(const std::vector<feres::lex_entry>& words, const std::vector<feres::lex_entry>& exceptions = {}) {
    std::vector<std::uint8_t> main_bytes;
    std::string error;
    ASSERT_TRUE(feres::lexicon_main_bytes(words, main_bytes, error)) << error;
    std::vector<feres::section> sections = {fe_test::data_section(main_id, main_bytes)};
    if (!exceptions.empty())
      sections.push_back(fe_test::data_section(exceptions_id, feres::lexicon_exception_bytes(exceptions)));
    make(std::move(sections));
    ASSERT_TRUE(lexicon_open(env, &lex, handle->sections));
    opened = true;
  }
  void TearDown() override {
    // The lexicon is closed first because env belongs to the instance. opened is set only after
    // lexicon_open succeeds, so a test that stopped earlier closes nothing.
    if (opened) lexicon_close(env, &lex);
    if (handle != nullptr) tfe_destroy(handle);
  }
  // "length/kind" of every candidate.
  std::vector<std::string> lookup(const char* word) {
    lex_candidate c[lex_max_candidates];
    const int n = lexicon_lookup(env, &lex, word, c);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::to_string(c[i].length) + "/" + std::to_string(c[i].kind));
    return out;
  }
  // Decodes the candidate that covers the whole word uninflected. If there is none, the lexeme
  // comes back zeroed, with no phones, and the two outputs keep what they held, so callers set
  // them beforehand.
  lexeme decode_exact(const char* word, int* syllables = nullptr, std::uint32_t* position = nullptr) {
    lex_candidate c[lex_max_candidates];
    const int n = lexicon_lookup(env, &lex, word, c);
    lexeme x{};
    const int length = static_cast<int>(std::strlen(word));
    for (int i = 0; i < n; ++i)
      if (c[i].length == length && c[i].kind == lex_word) {
        const int s = lexicon_decode(env, &lex, c[i].position, &x, word, length);
        if (syllables != nullptr) *syllables = s;
        if (position != nullptr) *position = c[i].position;
      }
    return x;
  }
};

std::vector<feres::lex_entry> small_words() {
  // car, carpet and carry share their first letters, a begins apple, and carry, leaf and make
  // change their ending when inflected; the lookup cases rest on these overlaps.
  return {entry("a", "ax 0"),
          entry("apple", "ae 1 ; p ax l 0", 1, 120),
          entry("car", "k aa r 1"),
          entry("carpet", "k aa r 1 ; p ax t 0"),
          entry("carry", "k ae 1 ; r iy 0"),
          entry("leaf", "l iy f 1"),
          entry("make", "m ey k 1"),
          entry("the", "dh ax 0", 46, 250)};
}

TEST_F(lexicon_fixture, LookupFindsWordsPrefixesAndInflections) {
  make_words(small_words());
  struct case_ {
    const char* word;
    std::vector<std::string> candidates;
  };
  // The length counts the letters shared with the entry before any change: carries gives 4 for
  // carr, leaves 3 for lea. Kind 1 is lex_word, an entry matched in full. The order is compared
  // too and does not follow length: apples has the longest first, carpets the shortest.
  const std::vector<case_> cases = {
      {"zoo", {}},                   // no trie child for z
      {"", {}},
      {"3d", {}},
      {"carries", {"4/4", "3/1"}},   // carry with y changed, and car
      {"carpet", {"6/1"}},           // the exact match drops car
      {"carpets", {"3/1", "6/1"}},
      {"cars", {"3/1"}},
      {"Car", {"3/1"}},
      {"car's", {"3/1"}},
      {"making", {"3/2"}},           // make with e dropped
      {"leaves", {"3/8"}},           // leaf with f changed
      {"apple", {"5/1"}},            // the exact match drops a
      {"apples", {"5/1", "4/2", "1/1"}},  // apple, appl(e) with e dropped, and the shorter a
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.word), c.candidates) << c.word;
  EXPECT_NE(env->status, 0);
}

TEST_F(lexicon_fixture, DecodeGivesPhonesStressAndValues) {
  make_words(small_words());
  int syllables = 0;
  lexeme x = decode_exact("apple", &syllables);
  EXPECT_EQ(phones_of(x), "ae p ax l");
  EXPECT_EQ(syllables, 2);
  EXPECT_EQ(x.primary, 0);
  // 255 means that there is no such syllable. The others are counted from 0, so the primary stress
  // of apple is at 0.
  EXPECT_EQ(x.second_primary, 255);
  EXPECT_EQ(x.secondary, 255);
  EXPECT_EQ(x.value_a, 1);
  EXPECT_EQ(x.value_b, 120);
  std::uint32_t position = 0;
  x = decode_exact("a", &syllables, &position);  // pattern 46: one unstressed syllable
  EXPECT_EQ(phones_of(x), "ax");
  EXPECT_EQ(syllables, 1);
  EXPECT_EQ(x.primary, 255);
  EXPECT_EQ(x.second_primary, 255);
  EXPECT_EQ(x.secondary, 255);
  x = decode_exact("the", nullptr, &position);
  // A 4-bit field holds at most 15, so 46 has to be stored elsewhere. The value readers below must
  // find it from the position alone, without a decoded lexeme.
  EXPECT_EQ(x.value_a, 46);  // past the 4-bit field: the escape
  EXPECT_EQ(lexicon_value_a(env, &lex, position), 46);
  EXPECT_EQ(lexicon_value_b(env, &lex, position), 250);
  EXPECT_EQ(lexicon_association(env, &lex, position, 1, 2), 0);  // no lists
}

TEST_F(lexicon_fixture, ExceptionsWinOverTheTrie) {
  // apple is in both sections with different phones and values, which shows which one answered;
  // zebra is in the exceptions alone.
  make_words(small_words(), {entry("apple", "ae 1 ; p el 0", 3, 9), entry("zebra", "z iy 1 ; b r ax 0", 40, 1)});
  EXPECT_EQ(lookup("apple"), std::vector<std::string>{"5/1"});  // a is not offered: the trie is not walked
  lexeme x = decode_exact("apple");
  EXPECT_EQ(phones_of(x), "ae p el");
  EXPECT_EQ(x.value_a, 3);
  EXPECT_EQ(decode_exact("zebra").value_a, 40);  // exceptions escape at 31
  EXPECT_EQ(phones_of(decode_exact("zebra")), "z iy b r ax");
  EXPECT_EQ(lookup("zebras"), std::vector<std::string>{});  // only whole words
  // appl is no whole word among the exceptions, so the search goes on to the trie and finds a.
  EXPECT_EQ(lookup("appl"), std::vector<std::string>{"1/1"});
}

TEST_F(lexicon_fixture, SixteenPhonesRoundTrip) {
  // The last part has two vowels but one stress mark, which keeps the pattern at six marks,
  // yazaaa. The pattern check below makes sure that the writer has a number for it.
  feres::lex_entry e = entry("internationalisms", "ih n 1 ; t er 0 ; n ae 1 ; sh ax 0 ; n ax 0 ; l ih z ax m z 0");
  ASSERT_EQ(e.phones.size(), 16u);
  ASSERT_GE(e.pattern, 0);
  e.value_a = 100;  // escaped: no phone bits in word 1
  make_words({e});
  EXPECT_EQ(phones_of(decode_exact("internationalisms")), "ih n t er n ae sh ax n ax l ih z ax m z");
  EXPECT_EQ(decode_exact("internationalisms").value_a, 100);
}

TEST_F(lexicon_fixture, OffsetsOutsideTheSectionClearTheStatus) {
  // Slot count larger than the section: the English stage cannot open its lexicon, so the instance
  // is not made.
  std::vector<std::uint8_t> bad = {0xff, 0xff, 0, 0, 0xff, 0xff, 0xff, 0xff};
  // The count reads as 65535 slots in a section of 8 bytes. handle stays null, so TearDown has
  // nothing to close or destroy.
  make({fe_test::data_section(main_id, bad)}, tfe_read_failed);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(lexicon_fixture, BucketPastTheSectionClearsTheStatus) {
  std::vector<std::uint8_t> bytes;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(28);
  // Slot 2 alone leads anywhere. The table itself fits in the section, so creation and opening
  // succeed, and the bad bucket is met only by a word that begins with a.
  for (int s = 0; s < 28; ++s) put32(s == 2 ? (0x80000000u | 5u << 11 | 40u) : 0xffffffffu);  // 'a': a bucket
  bytes.insert(bytes.end(), {1, 0, 0, 0});
  make({fe_test::data_section(main_id, bytes)});
  ASSERT_TRUE(lexicon_open(env, &lex, handle->sections));
  opened = true;
  // zoo goes first because it must leave the status set: its slot is empty and the bucket is not
  // read. apple then clears the status, and nothing here sets it again.
  EXPECT_EQ(lookup("zoo"), std::vector<std::string>{});
  EXPECT_NE(env->status, 0);
  lookup("apple");
  EXPECT_EQ(env->status, 0);
}

TEST(lexicon_writer, PatternsClassRowsAndPhoneNames) {
  EXPECT_EQ(feres::stress_pattern_of("ya"), 0);
  EXPECT_EQ(feres::stress_pattern_of("a"), 46);
  EXPECT_EQ(feres::stress_pattern_of("yzy"), 57);
  EXPECT_EQ(feres::stress_pattern_of("zz"), 5);  // nearest of its length: yz (the first of the closest)
  EXPECT_EQ(feres::stress_pattern_of("aaaaaaa"), -1);
  EXPECT_EQ(feres::class_row_of({"NN"}), 1);
  EXPECT_EQ(feres::class_row_of({"VB", "NN"}), 13);
  EXPECT_EQ(feres::class_row_of({"JJ", "NN", "RB"}), 44);  // row 44 before row 79, which holds the same
  EXPECT_EQ(feres::class_row_of({"DT", "VBZ"}), -1);
  EXPECT_EQ(feres::en_phone_number("s"), 1);
  EXPECT_EQ(feres::en_phone_number("uw"), 47);
  // Phone numbers start at 1, so 0 is free to say that a name is unknown.
  EXPECT_EQ(feres::en_phone_number("axr"), 0);
  std::uint8_t a = 0, b = 0, c = 0;
  // The return value is the number of syllables. The outputs are primary, second primary and
  // secondary: pattern 57 is yzy, which puts them at 0, 2 and 1, and 255 again means none.
  EXPECT_EQ(stress_positions(49, &a, &b, &c), 3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 255);
  EXPECT_EQ(stress_positions(57, &a, &b, &c), 3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 1);
}

TEST(phone_names, EnglishInventoryAndSpecials) {
  EXPECT_STREQ(phone_name(252), "Head");
  EXPECT_STREQ(phone_name(253), "Tail");
  EXPECT_STREQ(phone_name(254), "sil");
  EXPECT_STREQ(phone_name(255), "sp");
  // Number 48 is inside the table but has an empty name, while 49 is past its end and gives a null
  // pointer, so a caller has to allow for both.
  EXPECT_STREQ(phone_name(48), "");
  EXPECT_EQ(phone_name(49), nullptr);
  EXPECT_STREQ(phone_name(39), "ax");
  EXPECT_STREQ(phone_name(42), "ih");
}

// The lexicon of the staged resource file.
struct shipped_lexicon : lexicon_fixture {
  // Takes the place of make(): the file is read from disk, and the base class's TearDown closes
  // and destroys as before.
  void SetUp() override {
    ASSERT_TRUE(fe_test::read_file(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf", &file.bytes));
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle->env;
    ASSERT_TRUE(lexicon_open(env, &lex, handle->sections));
    opened = true;
  }
};

TEST_F(shipped_lexicon, KnownWordsDecode) {
  int syllables = 0;
  lexeme x = decode_exact("apple", &syllables);
  EXPECT_EQ(phones_of(x), "ae p ax l");
  EXPECT_EQ(syllables, 2);
  EXPECT_EQ(x.primary, 0);
  EXPECT_EQ(phones_of(decode_exact("the")), "dh ax");
  EXPECT_EQ(decode_exact("the").value_a, 46);  // DT
  EXPECT_GT(decode_exact("the").value_b, 200);
  EXPECT_EQ(phones_of(decode_exact("email")), "iy m ey l");  // our correction
  EXPECT_EQ(phones_of(decode_exact("website")), "w eh b s ay t");
  EXPECT_EQ(phones_of(decode_exact("carry")), "k ae r iy");
  EXPECT_EQ(lookup("carries").size() >= 1, true);
}

TEST_F(shipped_lexicon, EveryWrittenWordReadsBack) {
  std::map<std::string, feres::pos_info> pos;
  std::vector<feres::lex_entry> words;
  std::string error;
  // The word classes are read first because both calls to read_pronunciations take them.
  ASSERT_TRUE(feres::read_poslex("/usr/share/festival/dicts/wsj.wp39.poslexR", pos, error)) << error;
  ASSERT_TRUE(feres::read_pronunciations("/usr/share/festival/dicts/cmu/cmudict-0.4.out", false, pos, words, error))
      << error;
  // Guards against a list that was read but came out nearly empty, with which the loop below would
  // pass without proving much.
  ASSERT_GT(words.size(), 100000u);
  std::map<std::string, const feres::lex_entry*> first;
  // emplace ignores a word already in the map, so the first of several pronunciations counts. The
  // map holds pointers into words and later extra, so neither vector may change from here on.
  for (const auto& w : words) first.emplace(w.letters, &w);
  std::vector<feres::lex_entry> extra;
  ASSERT_TRUE(feres::read_pronunciations(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/en_lexicon_extra.txt", true,
                                         pos, extra, error))
      << error;
  // Assignment replaces what emplace stored, so an entry of the extra list wins over the
  // dictionary's.
  for (const auto& w : extra) first[w.letters] = &w;
  int wrong = 0;
  for (const auto& [letters, w] : first) {
    int syllables = 0;
    const lexeme x = decode_exact(letters.c_str(), &syllables);
    // A stress pattern has one letter per syllable, so its length is the count that decoding must
    // return: 2 for ya. The phone counts are compared first, so the loop below does not run past
    // the decoded phones.
    bool same = x.phone_count == w->phones.size() && syllables == static_cast<int>(std::strlen(stress_patterns[w->pattern])) &&
                x.value_a == w->value_a && x.value_b == w->value_b;
    for (std::size_t i = 0; same && i < w->phones.size(); ++i) same = x.phones[i] == w->phones[i];
    // Mismatches are all counted, but just the first five are printed, as one writer error could
    // affect thousands of words.
    if (!same && ++wrong <= 5) ADD_FAILURE() << letters << " reads back as " << phones_of(x);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(env->status, 0);
}

}  // namespace
