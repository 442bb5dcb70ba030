/*
 * Checks when a word is read letter by letter and how its letter names are entered in the
 * utterance. The deciding functions answer -1 for yes and 0 for no, while en_add_letters answers 0
 * for a word it does not spell, 1 for one it added and 2 for one that does not fit. Tests start
 * from a zeroed utterance with just the leading syllables counted, then read back words, syllables
 * and phones, or set the counts close to their limits.
 */
#include "engine/text/normalise/en_letters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/phones.h"

namespace {

TEST(EnLetters, AutomaticRuleDecidesSpellingOrWord) {
  const struct {
    const char* word;
    int letters;
  } cases[] = {
      {"USA", -1}, {"BBC", -1}, {"mr", -1},    {"xyz", -1},       {"I", -1},        {"aaa", -1},
      {"abc", -1}, {"hi", 0},   {"no", 0},  {"a", 0},    {"A", 0},      {"Cat", 0},        {"radar", 0},     {"strengths", 0},
      {"CAT", -1}, {"cat", 0},  {"z", -1},     {"bcdfg", -1},     {"NASDAQS", 0},   {"", 0},
      {"abcdefghijklmnopqrstuvwxyz", -1},  // 26 letters: decided by the rules (found in the alphabet)
      {"supercalifragilisticexpiali", -1},  // 27 letters: always spelt
      {"supercalifragilisticexpial", 0},    // 26 letters of an ordinary word
  };
  for (const auto& c : cases)
    EXPECT_EQ(en_read_as_letters(c.word, static_cast<int>(std::strlen(c.word))), c.letters) << c.word;
  // -1 means that a vowel letter was found, so y counts as one.
  EXPECT_EQ(en_has_vowel_letter("xyz", 3), -1);
  EXPECT_EQ(en_has_vowel_letter("BcD", 3), 0);
  EXPECT_EQ(en_has_vowel_letter("bc\0a", 4), 0);  // stops at a zero byte
}

struct record {
  std::unique_ptr<utterance> u = std::make_unique<utterance>();
  record(int mode) {
    std::memset(u.get(), 0, sizeof(utterance));
    u->syllable_count = utt_leading_syllables;
    u->word_mode = static_cast<std::uint8_t>(mode);
  }
  std::string phones(int word) const {
    const utt_word& w = u->words[word];
    // A word does not store where its phones end: they run up to the next word's first phone, or
    // to phone_count for the last word.
    const int end = word + 1 < u->word_count ? u->words[word + 1].first_phone : u->phone_count;
    std::string out;
    for (int p = w.first_phone; p < end; ++p) out += (out.empty() ? "" : " ") + std::string(phone_name(u->phones[p]));
    return out;
  }
};

TEST(EnLetters, SpeltWordsEnterTheRecord) {
  record r(0);
  EXPECT_EQ(en_add_letters(r.u.get(), "Cat", 3), 0);
  EXPECT_EQ(r.u->word_count, 0);
  ASSERT_EQ(en_add_letters(r.u.get(), "IBM", 3), 1);
  ASSERT_EQ(en_add_letters(r.u.get(), "W", 1), 1);
  EXPECT_EQ(r.u->word_count, 2);
  EXPECT_EQ(r.phones(0), "ay b iy eh m");
  EXPECT_EQ(r.phones(1), "d ah b l y uw");
  const utt_word& ibm = r.u->words[0];
  EXPECT_EQ(ibm.kind, 4);
  EXPECT_EQ(ibm.letters_flag, 1);
  EXPECT_EQ(ibm.syllables, 3);
  EXPECT_EQ(ibm.first_syllable, utt_leading_syllables);
  const utt_syllable* s = r.u->syllables + utt_leading_syllables;
  EXPECT_EQ(s[0].position, 1);
  EXPECT_EQ(s[2].position, 2);
  EXPECT_EQ(s[1].first_phone, 1);
  EXPECT_EQ(s[2].first_phone, 3);
  // The letters of IBM each carry a primary stress. Their names start at phones 0, 1 and 3, as b
  // takes two phones.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s[k].stress, stress_primary);
  // W: two syllables, the second unstressed and starting at l.
  const utt_word& w = r.u->words[1];
  EXPECT_EQ(w.syllables, 2);
  EXPECT_EQ(s[3].stress, stress_primary);
  EXPECT_EQ(s[4].stress, stress_none);
  // IBM fills phones 0 to 4, so W starts at 5, and l, the fourth phone of its name, is at 8.
  EXPECT_EQ(s[4].first_phone, 8);
  EXPECT_EQ(s[4].position, 2);
  EXPECT_EQ(r.u->phone_count, 11);
  EXPECT_EQ(r.u->syllable_count, utt_leading_syllables + 5);
}

TEST(EnLetters, ModesAndCapacity) {
  record two(2);
  // Mode 2 spells BBC but not USA, although the automatic rule above spells both.
  EXPECT_EQ(en_add_letters(two.u.get(), "USA", 3), 0);  // has a vowel letter
  EXPECT_EQ(en_add_letters(two.u.get(), "BBC", 3), 1);

  record one(1);
  for (int i = 0; i < 95; ++i) ASSERT_EQ(en_add_letters(one.u.get(), "ab", 2), 1) << i;
  EXPECT_EQ(en_add_letters(one.u.get(), "ab", 2), 2);  // the 96th word
  EXPECT_EQ(one.u->word_count, 95);

  // Phones: the record refuses a word that would leave no room for the closing sentinels.
  record full(1);
  // Four places are left. x needs 3 + 2 = 5 and is refused; b needs 2 + 2 = 4, which just fits,
  // but c then does not, and the word is dropped whole. a needs 1 + 2 = 3.
  full.u->phone_count = utt_max_phones - 4;
  EXPECT_EQ(en_add_letters(full.u.get(), "x", 1), 2);  // three phones + two sentinels do not fit
  EXPECT_EQ(full.u->word_count, 0);
  EXPECT_EQ(full.u->phone_count, utt_max_phones - 4);
  EXPECT_EQ(en_add_letters(full.u.get(), "bc", 2), 2);  // the first letter fits, the second not: nothing
  EXPECT_EQ(full.u->phone_count, utt_max_phones - 4);
  EXPECT_EQ(en_add_letters(full.u.get(), "a", 1), 1);
  // Three phone places remain, enough for another a, so this refusal comes from the syllable
  // count.
  full.u->syllable_count = utt_max_syllables - 2;
  EXPECT_EQ(en_add_letters(full.u.get(), "a", 1), 2);

  record counts(0);
  EXPECT_EQ(en_utt_full(counts.u.get()), 0);
  counts.u->word_count = utt_max_words;
  EXPECT_EQ(en_utt_full(counts.u.get()), 1);
  // Each count goes back to 0 before the next is tried, so that one limit is tested at a time.
  counts.u->word_count = 0;
  counts.u->phone_count = utt_max_phones;
  EXPECT_EQ(en_utt_full(counts.u.get()), 1);
  counts.u->phone_count = 0;
  counts.u->syllable_count = utt_max_syllables;
  EXPECT_EQ(en_utt_full(counts.u.get()), 0);
  // Syllables count as full one step later than words and phones: above the maximum, not at it.
  counts.u->syllable_count = utt_max_syllables + 1;
  EXPECT_EQ(en_utt_full(counts.u.get()), 1);
}

}  // namespace
