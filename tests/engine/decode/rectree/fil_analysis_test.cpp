// Filler analysis: the mean amplitude of a range, quiet syllables turned into silence before the
// paper is written, and on the written paper the merge of fillers in a row, short fillers joining
// a neighbour and fillers at the edges of speech syllables.
#include "engine/decode/rectree/fil_analysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/decode/rectree/testutil/cn_world.h"

namespace {

using cn_test::cn_world;
using cn_test::HAO;
using cn_test::NI;
using cn_test::WO;

TEST(FilAnalysis, MeanAmplitudeClampsToTheValuesHeld) {
  const std::vector<std::int32_t> v = {10, 20, 30, 40};
  decinvoke::fil_analysis f;
  EXPECT_EQ(f.mean_amplitude(0, 2), 0.0f);  // no values at all
  f.set_amplitude(v.data(), v.size());
  EXPECT_FLOAT_EQ(f.mean_amplitude(0, 2), 15.0f);
  EXPECT_FLOAT_EQ(f.mean_amplitude(1, 4), 30.0f);
  // Past the end: the part the list holds; before the start likewise; empty or reversed: 0.
  EXPECT_FLOAT_EQ(f.mean_amplitude(2, 9), 35.0f);
  EXPECT_FLOAT_EQ(f.mean_amplitude(-3, 1), 10.0f);
  EXPECT_EQ(f.mean_amplitude(4, 9), 0.0f);
  EXPECT_EQ(f.mean_amplitude(2, 2), 0.0f);
  EXPECT_EQ(f.mean_amplitude(3, 1), 0.0f);
}

// Units of syllables with the given loudness, the word alignment made, and the quiet ones removed.
struct quiet_case {
  const char* what;
  std::vector<int> levels;         // one per syllable read: ni, then hao (ma for an inserted one)
  bool insert_ma = false;          // a third syllable "ma" read between them, of no paper place
  const char* steps;               // the alignment after the removal
  int silenced;                    // units renamed "sil"
};

std::string steps_of(const std::vector<dp::align_entry>& e) {
  std::string out;
  for (const dp::align_entry& s : e) {
    if (!out.empty()) out += ' ';
    out += std::to_string(s.kind) + ":" + s.word + (s.other_word.empty() ? "" : "/" + s.other_word);
  }
  return out;
}

TEST(FilAnalysis, QuietSyllablesBecomeSilence) {
  const quiet_case rows[] = {
      {"loud enough", {200, 200}, false, "0:ni_0 0:hao_1", 0},
      // Below 80: silent whatever the reference (here 0, nothing above 95).
      {"79 with reference 0", {79, 90}, false, "16:ni_0 0:hao_1", 2},
      {"both quiet", {79, 79}, false, "16:ni_0 16:hao_1", 4},
      // Under an eighth of the reference (the mean of the loud ones).
      {"an eighth", {1000, 90}, false, "0:ni_0 16:hao_1", 2},
      // An inserted syllable under half the reference goes with its step.
      {"inserted quiet", {400, 400, 150}, true, "0:ni_0 0:hao_1", 2},
      {"inserted loud", {400, 400, 250}, true, "0:ni_0 64:ma 0:hao_1", 0},
      // No syllable above 95: the reference is 0 and inserted syllables stay (the others are
      // above 80).
      {"reference 0 keeps insertions", {90, 90, 1}, true, "0:ni_0 64:ma 0:hao_1", 0},
  };
  for (const quiet_case& r : rows) {
    SCOPED_TRACE(r.what);
    cn_world w({{{{NI, "ni3"}, {HAO, "hao3"}}}});
    w.say("ni", 0);
    w.loudness(r.levels[0], 0, w.frame);
    if (r.insert_ma) {
      const int from = w.frame;
      w.say("ma", -1);
      w.loudness(r.levels[2], from, w.frame);
    }
    const int from = w.frame;
    w.say("hao", 1);
    w.loudness(r.levels[1], from, w.frame);
    ASSERT_EQ(w.ready(), 0);
    ASSERT_EQ(w.maker.create_rec_paper(), 0);
    EXPECT_EQ(steps_of(w.maker.word_aligner().entries), r.steps);
    const std::string summary = cn_world::syllables_of(w.rec);
    int sils = 0;
    for (std::size_t at = summary.find("sil/"); at != std::string::npos; at = summary.find("sil/", at + 1)) ++sils;
    EXPECT_EQ(sils, r.silenced) << summary;
  }
}

TEST(FilAnalysis, ASubstitutedQuietSyllableBecomesTheMissingPaperSyllable) {
  cn_world w({{{{NI, "ni3"}, {HAO, "hao3"}}}});
  w.say("ni", 0);
  w.say("ma", -1);
  w.loudness(200, 0, 10);
  w.loudness(50, 10, 20);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(steps_of(w.maker.word_aligner().entries), "0:ni_0 16:hao_1");
  EXPECT_EQ(cn_world::syllables_of(w.rec), "ni/0@0-10 sil/0@10-14 sil/0@14-20 hao/16@20-20");
}

TEST(FilAnalysis, WithoutAmplitudeValuesNothingIsSilenced) {
  cn_world w({{{{NI, "ni3"}, {HAO, "hao3"}}}}, 1, false);
  w.say("ni", 0);
  w.say("hao", 1);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  EXPECT_EQ(cn_world::syllables_of(w.rec), "ni/0@0-10 hao/0@10-20");
}

// The paper ni3 | hao3 read by `read` (which sets the loudness too) and written: the world, for
// the checks of the written paper.
std::unique_ptr<cn_world> written(void (*read)(cn_world&)) {
  auto w = std::make_unique<cn_world>(std::vector<cn_test::sentence_def>{{{{NI, "ni3"}}, {{HAO, "hao3"}}}});
  read(*w);
  EXPECT_EQ(w->ready(), 0);
  EXPECT_EQ(w->maker.create_rec_paper(), 0);
  return w;
}

TEST(FilAnalysis, FillersOfTheWrittenPaperOverTheTableOfCases) {
  struct row {
    const char* what;
    void (*read)(cn_world&);
    const char* summary;
  } rows[] = {
      // Three fillers in a row become one from the first one's begin.
      {"three in a row", [](cn_world& w) { w.say("ni", 0); for (int k = 0; k < 3; ++k) w.fil(5); w.say("hao", 1); w.loudness(200); },
       "ni/0@0-10 | fil/32@10-25 hao/0@25-35"},
      // After a silence a short filler goes to the speech syllable after it; 12 frames are not short.
      {"6 frames after sil", [](cn_world& w) { w.say("ni", 0); w.sil(5); w.fil(6); w.say("hao", 1); w.loudness(200); },
       "ni/0@0-10 | sil/0@10-15 hao/0@15-31"},
      {"12 frames after sil", [](cn_world& w) { w.say("ni", 0); w.sil(5); w.fil(12); w.say("hao", 1); w.loudness(200); },
       "ni/0@0-10 | sil/0@10-15 fil/32@15-27 hao/0@27-37"},
      // Between two speech syllables the louder half decides: loud at its end, it goes right.
      {"louder end", [](cn_world& w) { w.say("ni", 0); w.fil(8); w.say("hao", 1); w.loudness(200); w.loudness(100, 10, 14); },
       "ni/0@0-10 | hao/0@10-28"},
      // A final of 2 frames takes a filler of up to 20 frames after it; 21 is too long.
      {"20 frames after a short final", [](cn_world& w) { w.say("ni", 0, 10, 2); w.fil(20); w.say("hao", 1); w.loudness(200); },
       "ni/0@0-32 | hao/0@32-42"},
      {"21 frames after a short final", [](cn_world& w) { w.say("ni", 0, 10, 2); w.fil(21); w.say("hao", 1); w.loudness(200); },
       "ni/0@0-12 | fil/32@12-33 hao/0@33-43"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(cn_world::syllables_of(written(r.read)->rec), r.summary);
  }
}

TEST(FilAnalysis, WhatMovesWithAMergeOrAnAbsorption) {
  // The merged filler sums the likelihoods; its phone moves with it.
  auto merged = written([](cn_world& w) { w.say("ni", 0); for (int k = 0; k < 3; ++k) w.fil(5); w.say("hao", 1); w.loudness(200); });
  DOMElement* fil = merged->rec.get_descendant(merged->rec.get_root(), 1, "syll", 0);
  EXPECT_FLOAT_EQ(cn_world::f32(fil, "likelihood"), -3.0f);
  DOMElement* phone = merged->rec.first_at_level(fil, "phone", 0);
  EXPECT_EQ(cn_world::i32(phone, "beg_pos"), 10);
  EXPECT_FLOAT_EQ(cn_world::f32(phone, "likelihood"), -3.0f);
  // The syllable that takes a filler before it begins earlier with its first phone.
  auto right = written([](cn_world& w) { w.say("ni", 0); w.fil(8); w.say("hao", 1); w.loudness(200); w.loudness(100, 10, 14); });
  DOMElement* hao = right->rec.get_descendant(right->rec.get_root(), 1, "syll", 0);
  EXPECT_EQ(cn_world::i32(right->rec.first_at_level(hao, "phone", 0), "beg_pos"), 10);
  // The word grows with its last syllable that takes a filler after it.
  auto left = written([](cn_world& w) { w.say("ni", 0, 10, 2); w.fil(20); w.say("hao", 1); w.loudness(200); });
  DOMElement* ni_word = left->rec.first_at_level(left->rec.get_root(), "word", 0);
  EXPECT_EQ(cn_world::i32(ni_word, "end_pos"), 32);
  EXPECT_EQ(cn_world::i32(left->rec.last_at_level(ni_word, "phone", 0), "end_pos"), 32);
}

TEST(FilAnalysis, APaperWithoutSpeechSyllablesIsLeftAlone) {
  cn_world w({{{{NI, "ni3"}}}});
  w.fil(5);
  w.fil(5);
  w.loudness(200);
  ASSERT_EQ(w.ready(), 0);
  ASSERT_EQ(w.maker.create_rec_paper(), 0);
  // Nothing read: the missing syllable is the paper's only speech syllable, the fillers stay.
  EXPECT_EQ(cn_world::syllables_of(w.rec), "fil/32@0-5 fil/32@5-10 ni/16@10-10");
  decinvoke::fil_analysis f;
  EXPECT_EQ(f.proc_words_between_fil(nullptr, nullptr), static_cast<int>(0x80000000u));
  paper_info_mgr empty;
  EXPECT_EQ(f.filler_process(&empty, nullptr), 0);
}

}  // namespace
