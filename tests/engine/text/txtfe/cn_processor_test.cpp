// The Chinese processor's unit writer on hand-made phrases: syllable entries, words and break
// codes, the phone codes renumbered, the break styles and the unit's limits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/text/txtfe/cn_processor.h"

namespace cn_processor_test {

using namespace txtfe;
using codes = std::vector<std::uint16_t>;

// A phrase of 我 (wo3: no initial, final 24) in words of the given lengths (each its own prosodic
// word), then English syllables of the given phone codes (one word).
void make_phrase(fe_cn_phrase* p, const std::vector<int>& words, const std::vector<codes>& english = {}) {
  fe_cn_phrase_reset(p);
  p->flags = 0;
  fe_cn_analysis& a = p->a;
  int s = 0;
  for (int length : words)
    for (int k = 0; k < length; ++k, ++s) {
      a.syll[s].text_offset = static_cast<std::uint8_t>(2 * s);
      a.syll[s].out_pos = static_cast<std::uint16_t>(2 * s);
      a.syll[s].kind = 1;
      a.syll[s].tone = 7;
      a.initial[s] = 0;
      a.final_[s] = 24;
      a.word[s] = a.pword[s] = static_cast<std::int8_t>(k == 0 ? length : -k);
      p->t.text[2 * s] = 0xce;
      p->t.text[2 * s + 1] = 0xd2;
    }
  a.out_length = static_cast<std::uint16_t>(2 * s);
  p->t.length = static_cast<std::uint8_t>(2 * s);
  const int word_start = s;
  for (std::size_t k = 0; k < english.size(); ++k, ++s) {
    a.syll[s].text_offset = static_cast<std::uint8_t>(2 * word_start);
    a.syll[s].out_pos = a.out_length;
    a.syll[s].kind = 2;
    a.syll[s].tone = k == 0 ? 2 : 1;
    a.word[s] = a.pword[s] = static_cast<std::int8_t>(k == 0 ? static_cast<int>(english.size()) : -static_cast<int>(k));
    for (std::uint16_t c : english[k]) a.phones[a.out_length++] = static_cast<std::uint8_t>(c);
  }
  if (!english.empty()) {
    p->t.text[p->t.length++] = 'A';
    p->t.text[p->t.length++] = 'B';
  }
  a.count = static_cast<std::uint8_t>(s);
}

std::unique_ptr<pexa::fe_unit> fresh_unit() {
  auto u = std::make_unique<pexa::fe_unit>();
  *u = pexa::fe_unit{};
  u->boundary_count = 1;
  u->boundary_codes[0] = 254;
  return u;
}

codes unit_codes(const pexa::fe_unit& u) { return codes(u.boundary_codes, u.boundary_codes + u.boundary_count); }

TEST(TxtfeCnWriter, SyllablesWordsAndRenumberedCodes) {
  fe_cn_phrase p{};
  make_phrase(&p, {2, 1, 2});
  const std::uint8_t breaks[fe_cn_max_syllables] = {};
  auto u = fresh_unit();
  std::uint16_t flags = 0;
  fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(u->syllable_count, 5);
  EXPECT_EQ(u->output_length, 10);
  EXPECT_EQ(u->output_chars, 5);
  // 0 before the final 24 is 106, 24 itself 161; a break after a word is 255.
  EXPECT_EQ(unit_codes(*u), (codes{254, 106, 161, 106, 161, 255, 106, 161, 255, 106, 161, 106, 161}));
  EXPECT_EQ(codes(u->word_first_syllable, u->word_first_syllable + u->word_count), (codes{0, 2, 3}));
  EXPECT_EQ(codes(u->word_attribute, u->word_attribute + u->word_count), (codes{2, 2, 2}));
  EXPECT_EQ(codes(u->syllable_boundary, u->syllable_boundary + 5), (codes{1, 3, 6, 9, 11}));
  EXPECT_EQ(codes(u->syllable_offset, u->syllable_offset + 5), (codes{0, 2, 4, 6, 8}));
  EXPECT_EQ(u->syllable_tone[0], '3');
  EXPECT_EQ(u->syllable_phones[4], 2);
  // The next phrase opens with 254 255 and its offsets follow the output so far.
  make_phrase(&p, {1});
  fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
  EXPECT_EQ(u->boundary_count, 17);
  EXPECT_EQ(u->boundary_codes[13], 254);
  EXPECT_EQ(u->boundary_codes[14], 255);
  EXPECT_EQ(u->syllable_offset[5], 10);
  EXPECT_EQ(u->word_count, 4);
}

TEST(TxtfeCnWriter, BreakStylesAndMarkedBoundaries) {
  fe_cn_phrase p{};
  std::uint8_t breaks[fe_cn_max_syllables] = {};
  const struct {
    std::uint8_t style;
    codes expected;
  } cases[] = {
      {0, {254, 106, 161, 255, 106, 161}},
      {1, {254, 106, 161, 254, 106, 161}},
      {2, {254, 106, 161, 254, 106, 161}},
      {7, {254, 106, 161, 255, 106, 161}},  // above 2: style 0
  };
  for (const auto& c : cases) {
    make_phrase(&p, {1, 1});
    auto u = fresh_unit();
    std::uint16_t flags = 0;
    fe_cn_write_unit(&p, breaks, u.get(), &flags, c.style);
    EXPECT_EQ(unit_codes(*u), c.expected) << int(c.style);
  }
  // A boundary inside a word (、 after its first syllable) breaks it there.
  make_phrase(&p, {2});
  breaks[0] = 4;
  auto u = fresh_unit();
  std::uint16_t flags = 0;
  fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
  EXPECT_EQ(unit_codes(*u), (codes{254, 106, 161, 255, 106, 161}));
}

TEST(TxtfeCnWriter, EnglishSyllablesKeepTheirSharedCodes) {
  fe_cn_phrase p{};
  make_phrase(&p, {1}, {{117}, {92, 124}});
  const std::uint8_t breaks[fe_cn_max_syllables] = {};
  auto u = fresh_unit();
  std::uint16_t flags = 0;
  fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
  EXPECT_EQ(unit_codes(*u), (codes{254, 106, 161, 255, 117, 92, 124}));
  EXPECT_EQ(u->syllable_count, 3);
  EXPECT_EQ(u->syllable_tone[1], '2');
  EXPECT_EQ(u->syllable_tone[2], '1');
  EXPECT_EQ(u->syllable_phones[2], 2);
  // The word's syllables share its text: the last one spans it.
  EXPECT_EQ(u->syllable_offset[1], 2);
  EXPECT_EQ(u->syllable_length[1], 0);
  EXPECT_EQ(u->syllable_length[2], 2);
}

TEST(TxtfeCnWriter, LimitsFlagTheUnit) {
  const struct {
    const char* what;
    std::uint16_t output, syllables, code_count, flags_before;
    std::vector<int> words;
    std::uint16_t flags;
    int written;  // syllables of the phrase written
  } cases[] = {
      {"text past 512 bytes", 500, 0, 1, 0, {7}, fe_unit_cut, 0},
      {"text to exactly 512 bytes", 498, 0, 1, 0, {7}, 0, 7},
      {"syllables past 128: cut at the last whole word", 0, 120, 1, 0, {4, 4, 4}, fe_unit_syllables_full, 8},
      {"no whole word fits", 0, 127, 1, 0, {2}, fe_unit_syllables_full, 0},
      {"codes past 254", 0, 0, 250, 0, {3}, fe_unit_codes_full, 0},
      {"a unit already cut", 0, 0, 1, fe_unit_cut, {2}, fe_unit_cut, 0},
  };
  for (const auto& c : cases) {
    fe_cn_phrase p{};
    make_phrase(&p, c.words);
    const std::uint8_t breaks[fe_cn_max_syllables] = {};
    auto u = fresh_unit();
    u->output_length = c.output;
    u->syllable_count = c.syllables;
    u->boundary_count = c.code_count;
    std::uint16_t flags = c.flags_before;
    fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(u->syllable_count, c.syllables + c.written) << c.what;
    EXPECT_EQ(u->output_length, c.output + 2 * c.written) << c.what;
    EXPECT_LE(u->boundary_count, 254) << c.what;
  }
  // A phrase whose English run was cut is written, then flags the unit.
  fe_cn_phrase p{};
  make_phrase(&p, {2});
  p.flags = fe_cn_phrase_cut;
  const std::uint8_t breaks[fe_cn_max_syllables] = {};
  auto u = fresh_unit();
  std::uint16_t flags = 0;
  fe_cn_write_unit(&p, breaks, u.get(), &flags, 0);
  EXPECT_EQ(flags, fe_unit_cut);
  EXPECT_EQ(u->syllable_count, 2);
}

}  // namespace cn_processor_test
