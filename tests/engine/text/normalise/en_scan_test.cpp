#include "engine/text/normalise/en_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_stage.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/enlex.h"
#include "tools/feres/feres.h"

namespace {

constexpr const char* main_id = "{4b8b5553-fb88-41af-abfb-20a87409471f}";

// The row (from 1) of the first suffix with this pattern, the n-th when repeated.
int suffix_row(const char* pattern, int nth = 1) {
  for (int r = 0; r < en_suffix_count; ++r)
    if (std::strcmp(en_suffixes[r].pattern, pattern) == 0 && --nth == 0) return r + 1;
  return 0;
}

std::string names(const std::uint8_t* phones, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(i != 0 ? " " : "") + phone_name(phones[i]);
  return out;
}

TEST(EnScanTables, CharacterClasses) {
  struct case_ {
    const char* text;
    int avail;
    int cls;
    int length;
  };
  const case_ cases[] = {
      {"A", 1, cc_letter, 1},       {"z", 1, cc_letter, 1},          {"Z", 1, cc_letter, 1},
      {" ", 1, cc_blank, 1},        {"\xa1\xa1", 2, cc_blank, 2},    {"\n", 1, cc_line_end, 1},
      {"\r", 1, cc_line_end, 1},    {",", 1, cc_punctuation, 1},     {"\xa3\xac", 2, cc_punctuation, 2},
      {"\xa1\xad\xa1\xad", 4, cc_punctuation, 4},                    {"...", 3, cc_punctuation, 1},
      {"*", 1, cc_other, 1},        {"\xc4\xe3", 2, cc_other, 2},    {"\xc4", 1, cc_other, 1},
      {"", 0, cc_end, 0},           {"\0a", 2, cc_end, 1},           {"\xa1", 1, cc_other, 1},
  };
  for (const auto& c : cases) {
    int length = -1;
    EXPECT_EQ(char_class(c.text, c.avail, &length), c.cls) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  EXPECT_TRUE(is_comma(",", 1));
  EXPECT_TRUE(is_comma("\xa3\xac", 2));
  EXPECT_FALSE(is_comma("\xa3", 1));
  EXPECT_FALSE(is_comma(".", 1));
  EXPECT_EQ(sentence_punctuation_length("\xa1\xaa\xa1\xaa", 4), 4);
  EXPECT_EQ(sentence_punctuation_length("\xa1\xaa", 2), 0);
}

TEST(EnScanTables, LetterNamesAndPosRanges) {
  std::uint8_t out[32];
  const int n = en_spell_letters("IbM-", 4, out);
  EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{111, 92, 124, 116, 101}));
  EXPECT_EQ(en_spell_letters("w", 1, out), 6);
  EXPECT_EQ(en_spell_letters("1", 1, out), 0);
  struct case_ {
    int value;
    int index;
    bool in;
  };
  const case_ cases[] = {{6, 0, true},   {20, 0, false}, {21, 1, true},  {54, 1, true},  {55, 1, false},
                         {35, 5, true},  {34, 5, false}, {13, 10, true}, {0, 0, false},  {6, 12, false},
                         {6, -1, false}, {49, 11, true}};
  for (const auto& c : cases) EXPECT_EQ(in_range_table(c.value, c.index), c.in) << c.value << " in " << c.index;
}

TEST(EnScanTables, Prefixes) {
  int length = 0;
  bool hyphen = false;
  EXPECT_EQ(en_prefix_find("underdog", 8, &length, &hyphen), 1);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(en_prefix_find("Unhappy", 7, &length, &hyphen), 3);
  EXPECT_EQ(length, 2);
  EXPECT_FALSE(hyphen);
  EXPECT_EQ(en_prefix_find("un-happy", 8, &length, &hyphen), 3);
  EXPECT_EQ(length, 3);
  EXPECT_TRUE(hyphen);
  EXPECT_EQ(en_prefix_find("interact", 8, &length, &hyphen), 7);
  EXPECT_EQ(en_prefix_find("un", 2, &length, &hyphen), 0);  // nothing after it
  EXPECT_EQ(en_prefix_find("un-", 3, &length, &hyphen), 0);
  EXPECT_EQ(en_prefix_find("cat", 3, &length, &hyphen), 0);
  // im needs b, m or p after it and an adjective, noun or verb stem.
  EXPECT_TRUE(en_prefix_condition(9, 2, 'p'));
  EXPECT_FALSE(en_prefix_condition(9, 2, 't'));
  EXPECT_FALSE(en_prefix_condition(10, 1, 'r'));  // ir: adjectives only
  EXPECT_TRUE(en_prefix_condition(12, 0, 'x'));   // non: any stem
  EXPECT_FALSE(en_prefix_condition(13, 1, 'a'));
  std::uint8_t out[8];
  EXPECT_EQ(names(out, en_prefix_phones(3, 'K', out)), "ah ng");  // unkind
  EXPECT_EQ(names(out, en_prefix_phones(3, 'h', out)), "ah n");
  EXPECT_EQ(names(out, en_prefix_phones(1, 'd', out)), "ah n d er");
}

TEST(EnScanTables, SuffixesMatchByPatternClassAndEnding) {
  EXPECT_EQ(suffix_row("ship"), 1);
  EXPECT_EQ(suffix_row("n't"), en_suffix_count);
  struct case_ {
    const char* word;
    int stem_end;
    int row;  // ambiguity class row of the stem: 1 NN, 2 JJ, 5 VB, 13 NN/VB
    int suffix;
    int matched;
  };
  const case_ cases[] = {
      {"jumped", 4, 5, suffix_row("#ed"), 2},
      {"stopped", 4, 5, suffix_row("#ed"), 3},     // doubled consonant
      {"running", 3, 13, suffix_row("+ing"), 4},
      {"making", 3, 5, suffix_row("+ing"), 3},     // the lexicon's dropped e
      {"cats", 3, 1, suffix_row("s"), 1},
      {"buss", 3, 1, 0, 0},                        // s does not follow s
      {"boxes", 3, 1, suffix_row("es"), 2},
      {"quickly", 5, 2, suffix_row("ly"), 2},
      {"quickly", 5, 5, 0, 0},                     // ly needs an adjective or noun
      {"faster", 4, 2, suffix_row("er", 2), 2},
      {"jumper", 4, 5, suffix_row("er"), 2},
      {"action", 3, 5, suffix_row("ion"), 3},
      {"electricity", 8, 2, suffix_row("ity"), 3},
      {"cat", 3, 1, 0, 0},                         // nothing after the stem
      {"Happiness", 4, 2, suffix_row("iness"), 5},
  };
  for (const auto& c : cases) {
    int matched = -1;
    EXPECT_EQ(en_suffix_match(c.word, c.stem_end, static_cast<int>(std::strlen(c.word)), c.row, &matched), c.suffix)
        << c.word;
    EXPECT_EQ(matched, c.matched) << c.word;
  }
}

TEST(EnScanTables, SuffixPhonesFollowTheSoundBefore) {
  struct case_ {
    const char* suffix;
    int nth;
    std::vector<std::uint8_t> stem;
    const char* phones;
    const char* stem_after;
  };
  const case_ cases[] = {
      {"s", 1, {8, 35, 7}, "s", "k ae t"},
      {"s", 1, {19, 42, 19}, "z", "d ih d"},
      {"s", 1, {8, 42, 1}, "ih z", "k ih s"},
      {"#ed", 1, {16, 29, 21, 6}, "t", "jh ah m p"},
      {"#ed", 1, {22, 44, 19}, "ih d", "n iy d"},
      {"#ed", 1, {6, 23, 37}, "d", "p l ey"},
      {"ion", 1, {35, 8, 7}, "ax n", "ae k sh"},
      {"ity", 1, {23, 36, 8}, "ih t iy", "l eh s"},
      {"ure", 1, {19, 42, 6, 28, 10, 7}, "er", "d ih p aa r ch"},
      {"ness", 1, {}, "n ax s", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> stem = c.stem;
    std::uint8_t out[8];
    const int n = en_suffix_phones(suffix_row(c.suffix, c.nth), stem.data(), static_cast<int>(stem.size()), out);
    EXPECT_EQ(names(out, n), c.phones) << c.suffix;
    EXPECT_EQ(names(stem.data(), static_cast<int>(stem.size())), c.stem_after) << c.suffix;
  }
  std::uint8_t out[8];
  EXPECT_EQ(en_suffix_phones(0, nullptr, 0, out), 0);
  EXPECT_EQ(en_suffix_phones(en_suffix_count + 1, nullptr, 0, out), 0);
}

TEST(EnScanTables, BestCutTakesTheLatestLowestOfTheLastSixteen) {
  std::vector<en_lattice_entry> l(20);
  for (int k = 0; k < 20; ++k) l[k].total = 100 + static_cast<std::uint32_t>(k);
  l[1].total = 1;   // outside the last 16
  l[6].total = 50;
  l[9].total = 50;  // the later of two equals
  int length = 20;
  EXPECT_EQ(en_best_cut(l.data(), &length), 9);
  EXPECT_EQ(length, 10);
  length = 3;
  EXPECT_EQ(en_best_cut(l.data(), &length), 1);
  length = 0;
  EXPECT_EQ(en_best_cut(l.data(), &length), -1);
}

feres::lex_entry word(const std::string& letters, std::vector<const char*> phones, const std::string& stresses,
                      int value_a, int value_b) {
  feres::lex_entry e;
  e.letters = letters;
  for (const char* p : phones) e.phones.push_back(static_cast<std::uint8_t>(feres::en_phone_number(p)));
  e.pattern = feres::stress_pattern_of(stresses);
  e.value_a = value_a;
  e.value_b = value_b;
  return e;
}

// The English stage over a small lexicon (no letter-to-sound trees: letters take their first
// audible class).
struct en_scan_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{600000};
  tfe_instance* handle = nullptr;
  std::unique_ptr<utterance> u = std::make_unique<utterance>();
  std::string text;

  void SetUp() override {
    std::vector<feres::lex_entry> words = {
        word("cat", {"k", "ae", "t"}, "y", 1, 200),       word("jump", {"jh", "ah", "m", "p"}, "y", 13, 150),
        word("run", {"r", "ah", "n"}, "y", 13, 150),      word("happy", {"hh", "ae", "p", "iy"}, "ya", 2, 180),
        word("make", {"m", "ey", "k"}, "y", 5, 160),      word("a", {"ax"}, "a", 46, 250),
        word("dog", {"d", "ao", "g"}, "y", 1, 190),       word("house", {"hh", "aw", "s"}, "y", 1, 200),
        word("act", {"ae", "k", "t"}, "y", 13, 170),
        word("do", {"d", "uw"}, "y", 5, 220),             word("we", {"w", "iy"}, "y", 29, 230)};
    std::vector<std::uint8_t> lexicon;
    std::string error;
    ASSERT_TRUE(feres::lexicon_main_bytes(words, lexicon, error)) << error;
    file.bytes = feres::container(
        {fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
         fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
         fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                              {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})}),
         fe_test::data_section(main_id, lexicon)});
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    en_stage_reset(stage(), u.get());
  }
  void TearDown() override {
    if (handle != nullptr) tfe_destroy(handle);
  }
  tfe_env* env() { return handle->env; }
  en_sentence_stage* stage() { return &reinterpret_cast<en_factory*>(handle->en_stage)->sentence; }
  std::vector<en_candidate> candidates(const std::string& w) {
    text = w;
    std::vector<en_candidate> out(en_max_candidates);
    const int n = en_lex_candidates(env(), &stage()->lex, text.data(), static_cast<int>(text.size()), out.data());
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  // Scans a sentence into a fresh record; answers the words added.
  int scan(const std::string& t, int mode = 0) {
    text = t;
    u->word_mode = static_cast<std::uint8_t>(mode);
    en_stage_reset(stage(), u.get());
    return en_scan_sentence(env(), stage(), u.get(), text.data(), static_cast<int>(text.size()));
  }
  std::string word_phones(int w) {
    const int first = u->words[w].first_phone;
    const int end = w + 1 < u->word_count ? u->words[w + 1].first_phone : u->phone_count;
    return names(u->phones + first, end - first);
  }
  std::string word_text(int w) { return std::string(u->words[w].text, u->words[w].letters); }
};

TEST_F(en_scan_fixture, LexiconCandidates) {
  auto c = candidates("cat");  // found whole: one candidate, no fillers
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NE(c[0].entry, 0u);
  EXPECT_EQ(c[0].end, 3);
  EXPECT_EQ(c[0].cost, 1 - 200 + 255);
  c = candidates("jumped!");  // stem and suffix ending the word: one candidate with the suffix
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].suffix, suffix_row("#ed"));
  EXPECT_EQ(c[0].stem_length, 4);
  EXPECT_EQ(c[0].suffix_length, 2);
  EXPECT_EQ(c[0].end, 6);
  EXPECT_EQ(c[0].cost, 1 - 150 + 319);
  c = candidates("running");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].suffix, suffix_row("+ing"));
  EXPECT_EQ(c[0].end, 7);
  c = candidates("unhappy");  // the rest after a prefix, weighted 80
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].prefix, 3);
  EXPECT_EQ(c[0].prefix_length, 2);
  EXPECT_EQ(c[0].cost, 80 - 180 + 255);
  c = candidates("un-happy");  // weighted 1 after a hyphen
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].prefix_length, 3);
  EXPECT_EQ(c[0].end, 8);
  EXPECT_EQ(c[0].cost, 1 - 180 + 255);
  // A word that only begins with a lexicon word: that word with its edge cost, the terminator and
  // fillers for the ends 3 .. w - 4.
  c = candidates("catxyzqwerty");
  ASSERT_EQ(c.size(), 1u + 1u + 6u);
  EXPECT_EQ(c[0].end, 3);
  EXPECT_EQ(c[0].cost, 1 - 4 * 3 - 200 + 351 + 4 * (24 - 4));
  EXPECT_EQ(c[1].entry, 0u);
  EXPECT_EQ(c[1].end, 12);
  EXPECT_EQ(c[1].cost, 255);
  EXPECT_EQ(c[2].end, 3);
  EXPECT_EQ(c[7].end, 8);
  EXPECT_EQ(candidates("9cat").size(), 0u);
  EXPECT_EQ(candidates("xq").size(), 0u);  // no lexicon word at all
  EXPECT_NE(env()->status, 0);
}

TEST_F(en_scan_fixture, WordsPossessivesMarksAndPunctuation) {
  ASSERT_EQ(scan("cat's"), 1);
  EXPECT_EQ(u->words[0].letters, 5);  // the two characters belong to the word
  EXPECT_EQ(word_phones(0), "k ae t s");
  ASSERT_EQ(scan("a"), 1);  // a lone a is ey
  EXPECT_EQ(word_phones(0), "ey");
  EXPECT_EQ(u->words[0].mark, 1);
  ASSERT_EQ(scan("a cat"), 2);
  EXPECT_EQ(word_phones(0), "ax");
  EXPECT_EQ(scan(" "), 0);  // a lone space is skipped
  EXPECT_EQ(scan(", . cat"), 1);  // punctuation before the first word is skipped
  ASSERT_EQ(scan("cat, dog. house"), 2);  // a comma ends a phrase, a full stop the sentence
  EXPECT_EQ(u->syllables[u->words[0].first_syllable].level, 4);
  ASSERT_EQ(scan("cat\xa3\xac dog\nhouse"), 2);
  ASSERT_EQ(scan("cat* dog# [tag]house"), 3);
  EXPECT_EQ(u->words[0].mark, 2);
  EXPECT_EQ(u->words[1].mark, 4);
  EXPECT_EQ(word_text(2), "house");
  ASSERT_EQ(scan("jumped unhappy acts"), 3);
  EXPECT_EQ(word_phones(0), "jh ah m p t");
  EXPECT_EQ(word_phones(1), "ah n hh ae p iy");
  EXPECT_EQ(word_phones(2), "ae k t s");
  EXPECT_EQ(u->syllables[u->words[1].first_syllable].stress, stress_secondary);  // the prefix
  EXPECT_EQ(u->syllables[u->words[1].first_syllable + 1].stress, stress_primary);
  ASSERT_EQ(scan("don't we're"), 2);  // apostrophes inside a word: stem and suffix
  EXPECT_EQ(word_text(0), "don't");
  EXPECT_EQ(word_phones(0), "d uw n t");
  EXPECT_EQ(word_text(1), "we're");
  EXPECT_EQ(word_phones(1), "w iy er");
  ASSERT_EQ(scan("blorf"), 1);  // unknown: letter-to-sound, a noun, not spelt
  EXPECT_EQ(word_phones(0), "b l ah r f");
  EXPECT_EQ(u->words[0].letters_flag, 0);
  EXPECT_EQ(u->words[0].tag, 1);
  EXPECT_NE(env()->status, 0);
}

TEST_F(en_scan_fixture, LettersAndLongRuns) {
  ASSERT_EQ(scan("IBM", 1), 1);  // letter mode: the names of I, B and M
  EXPECT_EQ(word_phones(0), "ay b iy eh m");
  ASSERT_EQ(scan("Zz BBC"), 2);
  EXPECT_EQ(word_phones(0), "z iy z iy");
  EXPECT_EQ(u->words[1].letters_flag, 1);
  EXPECT_EQ(u->words[1].tag, 3);
  // Letter mode spells runs 16 letters at a time.
  ASSERT_EQ(scan(std::string(20, 'c'), 1), 2);
  EXPECT_EQ(u->words[0].letters, 16);
  // 30 letters: cut in the lattice and scanned in pieces that cover the run.
  const std::string run = "catdoghousecatdoghousecatdogzz";
  ASSERT_EQ(run.size(), 30u);
  const int n = scan(run);
  ASSERT_GE(n, 2);
  int covered = 0;
  for (int w = 0; w < n; ++w) {
    EXPECT_EQ(u->words[w].text, text.data() + covered) << w;
    covered += u->words[w].letters;
  }
  EXPECT_EQ(covered, 30);
  // At most 95 words a sentence.
  std::string many;
  for (int k = 0; k < 100; ++k) many += "cat ";
  EXPECT_EQ(scan(many), 95);
  // A full record ends the scan with the words already there.
  std::string long_words;
  for (int k = 0; k < 40; ++k) long_words += std::string(16, 'x') + " ";
  const int spelt = scan(long_words, 1);
  EXPECT_GT(spelt, 0);
  EXPECT_LT(spelt, 40);
  EXPECT_LE(u->phone_count + 2, utt_max_phones);
  EXPECT_LE(u->syllable_count + 2, utt_max_syllables);
  // Filling the record: lexicon words are refused once it is full, a text that is no lexicon word
  // is not refused (nothing to add), and an analysed word is refused too.
  int guard = 0;
  while (en_add_lexicon_word(u.get(), env(), &stage()->lex, "house", 5) && ++guard < 400) {
  }
  EXPECT_LT(guard, 400);
  EXPECT_LE(u->phone_count + 2, utt_max_phones);
  const int words = u->word_count;
  EXPECT_TRUE(en_add_lexicon_word(u.get(), env(), &stage()->lex, "zzz", 3));
  en_candidate c{};
  c.end = 5;
  EXPECT_FALSE(en_add_analysed_word(c, "blorf", u.get(), env(), stage()));
  EXPECT_EQ(u->word_count, words);
  EXPECT_NE(env()->status, 0);
}

}  // namespace
