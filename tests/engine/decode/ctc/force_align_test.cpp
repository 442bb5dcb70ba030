#include "engine/decode/ctc/force_align.h"

#include <gtest/gtest.h>

#include "engine/decode/ctc/gop.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

std::vector<ctc::spelling> spell_all(const w2v::letter_set& s, const std::vector<std::string>& words) {
  const ctc::speller sp(s);
  std::vector<ctc::spelling> out;
  for (const auto& w : words) out.push_back(sp.spell(w));
  return out;
}

// Sum of the frames' best log posteriors: the free path.
double best_path(const w2v::letter_posteriors& p) {
  double sum = 0.0;
  for (int f = 0; f < p.frames; ++f) {
    const float* row = p.row(f);
    sum += *std::max_element(row, row + p.tokens);
  }
  return sum;
}

// The shortest frame counts that fit: one frame a letter, a blank between repeated letters
// (inside a word and across words), nothing else required.
TEST(CtcForceAlign, FewestFramesThatFit) {
  const w2v::letter_set s = ctc_test::english_letters();
  struct row {
    std::vector<std::string> words;
    int fewest;
  } rows[] = {
      {{"CAT"}, 3}, {{"BOOK"}, 5}, {{"ALL"}, 4}, {{"A", "A"}, 3}, {{"A", "B"}, 2},
      {{"GOOD", "DAY"}, 9}, {{"twenty-one"}, 9}, {{"all-long"}, 9}, {{}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.words));
    const auto sp = spell_all(s, r.words);
    if (r.fewest > 0) {
      const auto short_one = ctc_test::posteriors_of(s, std::string(static_cast<std::size_t>(r.fewest - 1), '_'));
      const ctc::forced_alignment a = ctc::force_align(short_one, s, sp);
      EXPECT_FALSE(a.aligned);
      ASSERT_EQ(a.words.size(), r.words.size());
      for (const auto& w : a.words) EXPECT_EQ(w.first_frame, -1);
    }
    const auto enough = ctc_test::posteriors_of(s, std::string(static_cast<std::size_t>(r.fewest), '_'));
    EXPECT_TRUE(ctc::force_align(enough, s, sp).aligned);
  }
}

TEST(CtcForceAlign, SpansOfACleanReadingWithSilenceAround) {
  const w2v::letter_set s = ctc_test::english_letters();
  // "______BB_OO_OO_KK_|_AA_LL_LL_______": 6 blanks lead, 7 trail.
  const std::string script = ctc_test::reading({"BOOK", "ALL"}, 6) + "____";
  const auto p = ctc_test::posteriors_of(s, script);
  const ctc::forced_alignment a = ctc::force_align(p, s, spell_all(s, {"book", "all"}));
  ASSERT_TRUE(a.aligned);
  EXPECT_NEAR(a.total, best_path(p), 1e-6);  // the paper's letters are exactly the best path
  ASSERT_EQ(a.words.size(), 2u);
  EXPECT_EQ(a.words[0].first_frame, 6);
  EXPECT_EQ(a.words[0].last_frame, 16);
  EXPECT_EQ(a.words[1].first_frame, 20);
  EXPECT_EQ(a.words[1].last_frame, 27);
  ASSERT_EQ(a.words[0].letters.size(), 4u);
  EXPECT_EQ(a.words[0].letters[1].first_frame, 9);  // the first O
  EXPECT_EQ(a.words[0].letters[2].first_frame, 12);  // the second O, after the blank
  EXPECT_EQ(a.words[0].letters[3].last_frame, 16);
  for (const auto& w : a.words) {
    const ctc::word_gop g = ctc::score_word(p, w, {});
    EXPECT_NEAR(w.forced, g.free, 1e-6);
  }
}

TEST(CtcForceAlign, RepeatedLettersNeedTheBlankBetween) {
  const w2v::letter_set s = ctc_test::english_letters();
  // "BOOK" heard as "BOK" (no blank between the O frames): the forced path must spend a frame
  // on a blank, so the word scores below the free path.
  const auto heard_bok = ctc_test::posteriors_of(s, "__BBOOOOKK__");
  const auto heard_book = ctc_test::posteriors_of(s, "__BBOO_OOKK__");
  const auto sp = spell_all(s, {"BOOK"});
  const auto a = ctc::force_align(heard_bok, s, sp);
  const auto b = ctc::force_align(heard_book, s, sp);
  ASSERT_TRUE(a.aligned);
  ASSERT_TRUE(b.aligned);
  const std::vector<int> tokens = sp[0].tokens;
  const ctc::word_gop ga = ctc::score_word(heard_bok, a.words[0], tokens);
  const ctc::word_gop gb = ctc::score_word(heard_book, b.words[0], tokens);
  EXPECT_NEAR(gb.gop, 0.0, 1e-9);
  EXPECT_LT(ga.gop, -0.2);
  // Each letter still has frames of its own: only the word level shows the missing blank.
  EXPECT_NEAR(ga.letter_min, 0.0, 1e-9);
  EXPECT_NEAR(gb.letter_min, 0.0, 1e-9);
}

TEST(CtcForceAlign, TheDelimiterAndBlanksBetweenWordsAreOptional) {
  const w2v::letter_set s = ctc_test::english_letters();
  const auto sp = spell_all(s, {"GOOD", "DAY"});
  for (const char* script : {"GO_ODDDAY", "GO_OD_DAY", "GO_OD|DAY", "GO_OD_||_DAY", "_|_GO_OD_DAY_|_"}) {
    SCOPED_TRACE(script);
    const auto p = ctc_test::posteriors_of(s, script);
    const auto a = ctc::force_align(p, s, sp);
    ASSERT_TRUE(a.aligned);
    // "D" "D" across the words needs the blank or delimiter between: the first script's forced
    // path scores below its free one, the others follow it exactly.
    if (std::string(script) == "GO_ODDDAY")
      EXPECT_LT(a.total, best_path(p) - 1.0);
    else
      EXPECT_NEAR(a.total, best_path(p), 1e-6);
  }
  // Without a delimiter in the set a "|" frame is no gap token: the path pays for it.
  w2v::letter_set no_delimiter = s;
  no_delimiter.word_delimiter = -1;
  const auto p = ctc_test::posteriors_of(s, "GO_OD|DAY");
  const auto a = ctc::force_align(p, no_delimiter, sp);
  ASSERT_TRUE(a.aligned);
  EXPECT_LT(a.total, best_path(p) - 1.0);
}

TEST(CtcForceAlign, AnUnspeltWordHoldsAFillerBetweenItsNeighbours) {
  const w2v::letter_set s = ctc_test::english_letters();
  const auto p = ctc_test::posteriors_of(s, ctc_test::reading({"I", "HAVE", "TWO", "CATS"}));
  const auto sp = spell_all(s, {"I", "have", "2", "cats"});
  ASSERT_FALSE(sp[2].ok);
  const auto a = ctc::force_align(p, s, sp);
  ASSERT_TRUE(a.aligned);
  const auto clean = ctc::force_align(p, s, spell_all(s, {"I", "have", "two", "cats"}));
  // The neighbours keep their own frames; the filler holds the spoken "TWO".
  EXPECT_EQ(a.words[1].last_frame, clean.words[1].last_frame);
  EXPECT_EQ(a.words[3].first_frame, clean.words[3].first_frame);
  EXPECT_EQ(a.words[2].first_frame, clean.words[2].first_frame);
  EXPECT_EQ(a.words[2].last_frame, clean.words[2].last_frame);
  EXPECT_TRUE(a.words[2].letters.empty());
}

// Back-pointers past the direct store: the alignment in segments is the same, whatever the
// frames left over after the last whole segment (segments of sqrt(8 x frames) frames).
TEST(CtcForceAlign, SegmentedBackPointersGiveTheSameAlignment) {
  const w2v::letter_set s = ctc_test::english_letters();
  const auto sp = spell_all(s, {"good", "2", "day", "all"});
  ctc::align_bounds segmented;
  segmented.direct_bytes = 0;
  for (int extra = 0; extra < 24; ++extra) {
    SCOPED_TRACE(extra);
    const std::string script = ctc_test::reading({"GOOD", "TWO", "DAY", "ALL"}, 1 + extra % 5) + std::string(extra, '_');
    const auto p = ctc_test::posteriors_of(s, script);
    const auto a = ctc::force_align(p, s, sp);
    const auto b = ctc::force_align(p, s, sp, segmented);
    ASSERT_TRUE(a.aligned);
    ASSERT_TRUE(b.aligned);
    EXPECT_EQ(a.total, b.total);
    for (std::size_t w = 0; w < sp.size(); ++w) {
      EXPECT_EQ(a.words[w].first_frame, b.words[w].first_frame);
      EXPECT_EQ(a.words[w].last_frame, b.words[w].last_frame);
      EXPECT_EQ(a.words[w].forced, b.words[w].forced);
      for (std::size_t k = 0; k < a.words[w].letters.size(); ++k) {
        EXPECT_EQ(a.words[w].letters[k].first_frame, b.words[w].letters[k].first_frame);
        EXPECT_EQ(a.words[w].letters[k].last_frame, b.words[w].letters[k].last_frame);
      }
    }
  }
  // A single frame.
  const auto one = ctc_test::posteriors_of(s, "A");
  EXPECT_TRUE(ctc::force_align(one, s, spell_all(s, {"a"}), segmented).aligned);
  // Past the work bound: not aligned.
  ctc::align_bounds tiny;
  tiny.max_cells = 10;
  EXPECT_FALSE(ctc::force_align(ctc_test::posteriors_of(s, "__A__"), s, spell_all(s, {"a"}), tiny).aligned);
}

// The band over the states gives the whole pass's alignment bit for bit: a long reading with a
// pause, a word said twice (the path stays behind the frame's best state there), a word left out
// and an unspelt word, at bands from one that the path leaves at once (widened until it holds the
// path) to one that holds it from the start.
TEST(CtcForceAlign, TheBandGivesTheWholePassesAlignment) {
  const w2v::letter_set s = ctc_test::english_letters();
  std::vector<std::string> paper = ctc_test::long_paper(60);
  std::vector<std::string> said(paper.begin(), paper.begin() + 20);
  said.push_back(paper[19]);                                  // said again
  said.insert(said.end(), paper.begin() + 20, paper.begin() + 35);
  said.insert(said.end(), paper.begin() + 36, paper.end());  // one left out
  std::string script = ctc_test::reading(std::vector<std::string>(said.begin(), said.begin() + 30));
  script += std::string(120, '_');  // a pause
  script += ctc_test::reading(std::vector<std::string>(said.begin() + 30, said.end()));
  const auto p = ctc_test::posteriors_of(s, script, 0.6);
  std::vector<std::string> with_unspelt = paper;
  with_unspelt[40] = "2";
  for (const auto& words : {paper, with_unspelt}) {
    const auto sp = spell_all(s, words);
    ctc::align_bounds whole;
    whole.band_half = 0;
    const auto a = ctc::force_align(p, s, sp, whole);
    ASSERT_TRUE(a.aligned);
    for (std::size_t half : {1, 3, 16, 128}) {
      SCOPED_TRACE(half);
      ctc::align_bounds band;
      band.band_half = half;
      const auto b = ctc::force_align(p, s, sp, band);
      ASSERT_TRUE(b.aligned);
      EXPECT_EQ(a.total, b.total);
      EXPECT_EQ(a.frame_score, b.frame_score);
      for (std::size_t w = 0; w < sp.size(); ++w) {
        EXPECT_EQ(a.words[w].first_frame, b.words[w].first_frame) << w;
        EXPECT_EQ(a.words[w].last_frame, b.words[w].last_frame) << w;
        EXPECT_EQ(a.words[w].forced, b.words[w].forced) << w;
        for (std::size_t k = 0; k < a.words[w].letters.size(); ++k) {
          EXPECT_EQ(a.words[w].letters[k].first_frame, b.words[w].letters[k].first_frame);
          EXPECT_EQ(a.words[w].letters[k].last_frame, b.words[w].letters[k].last_frame);
        }
      }
    }
  }
  // Too few frames for the paper: not aligned, banded or not.
  const auto short_p = ctc_test::posteriors_of(s, ctc_test::reading({"THE", "STUDENT"}));
  ctc::align_bounds band;
  band.band_half = 2;
  EXPECT_FALSE(ctc::force_align(short_p, s, spell_all(s, paper), band).aligned);
}

}  // namespace
