// The stress checks on hand-built recognised papers over scripted frame amplitudes and word pitch
// texts: the features each computes, the marks the model's decision sets and what is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/detectcalc/detected_computing.h"
#include "engine/checks/detectcalc/syll_stress.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"
#include "engine/checks/detectcalc/word_stress.h"

namespace {

using detectcalc_test::linear_svm;
using detectcalc_test::world;
using features = std::array<float, 3>;

// One phone over frames [beg, end) with its amplitude (or one per frame) and pitch.
struct vph {
  const char* content;
  std::int32_t beg, end;
  std::int32_t amp = 0;
  float pitch = 0.0f;
  std::int32_t pdm = 0;
  std::vector<std::int32_t> amps = {};
};
struct sy {
  std::int32_t accent;
  std::vector<vph> phones;
};
// A word: its outcome, property bits and syllables; pitch_values < 0 writes one pitch value per
// frame of the word, else that many.
struct wd {
  std::int32_t dp = 0;
  std::int32_t property = 0;
  std::vector<sy> sylls;
  int pitch_values = -1;
};

template <class Check>
struct stress_world : world {
  stress_world() {
    check.set_submod_data(&d);
    amps.assign(400, 0);
  }
  DOMElement* sentence() { return t.sentence(); }
  DOMElement* word(DOMElement* s, const wd& w) {
    std::int32_t beg = 1 << 30, end = 0;
    for (const sy& y : w.sylls)
      for (const vph& p : y.phones) {
        beg = std::min(beg, p.beg);
        end = std::max(end, p.end);
      }
    if (end == 0) beg = 0;
    std::string pitch;
    const int values = w.pitch_values >= 0 ? w.pitch_values : end - beg;
    for (int k = 0; k < values; ++k) {
      char number[32];
      std::snprintf(number, sizeof number, "%8.2f", static_cast<double>(pitch_at(w, beg + k)));
      pitch += number;
    }
    DOMElement* wn = t.add(s, "word",
                           {{"dp_message", w.dp},
                            {"property", w.property},
                            {"pitch_beg", beg},
                            {"pitch_end", end},
                            {"pitch", pitch},
                            {"werr_msg", std::int32_t{0x200}}});
    for (const sy& y : w.sylls) {
      DOMElement* yn = t.add(wn, "syll", {{"syll_accent", y.accent}, {"serr_msg", std::int32_t{1}}});
      sylls.push_back(yn);
      for (const vph& p : y.phones) {
        t.add(yn, "phone", {{"content", std::string(p.content)}, {"phone_dp_message", p.pdm}, {"beg_pos", p.beg},
                            {"end_pos", p.end}});
        for (std::int32_t f = p.beg; f < p.end; ++f)
          amps[f] = p.amps.empty() ? p.amp : p.amps[static_cast<std::size_t>(f - p.beg)];
      }
    }
    words.push_back(wn);
    return wn;
  }
  static float pitch_at(const wd& w, std::int32_t f) {
    for (const sy& y : w.sylls)
      for (const vph& p : y.phones)
        if (f >= p.beg && f < p.end) return p.pitch;
    return 0.0f;
  }
  // A model of zero weights whose decision value is -rho.
  void model(const char* name, float rho) { m.svm(name, linear_svm({0, 0, 0}, rho)); }
  int run() {
    t.amplitudes(amps);
    t.pitch_track({0, 0, 0});
    int rc = check.ready();
    if (rc == 0) rc = check.first_run(0);
    if (rc == 0) rc = check.final_run(0);
    return rc;
  }

  Check check;
  std::vector<std::int32_t> amps;
  std::vector<DOMElement*> words, sylls;
};

void expect_features(const std::vector<features>& got, const std::vector<features>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-5f) << "item " << i << " feature " << k;
}


TEST(SyllStress, FeaturesOfStressedSyllables) {
  struct row {
    const char* what;
    std::vector<wd> words;
    std::vector<features> want;
  } rows[] = {
      // Only vowel stressed: no reference, so (1, 2, 1).
      {"single stressed vowel", {{0, 0, {{1, {{"t", 0, 4, 500, 90}, {"ae", 4, 14, 1000, 120}}}}}}, {{1, 2, 1}}},
      // Not read correctly: not examined.
      {"dp_message 1", {{1, 0, {{1, {{"ae", 0, 10, 1000, 120}}}}}}, {}},
      // The reference vowel weighs 0.7: P = 700/n, Q = 70; the stressed one is twice as long.
      {"weight 0.7",
       {{0, 0, {{2, {{"ae", 0, 10, 1000, 100}}}, {1, {{"ae", 10, 30, 500, 100}}}}}},
       {{500.0f / 700.0f, 100.0f / 70.0f, 2.0f}}},
      // No vowel (a consonant and a deleted vowel): judged with (0, 0, 0).
      {"no vowel", {{0, 0, {{1, {{"t", 0, 5, 900, 80}, {"ae", 5, 15, 900, 80, 16}}}}}}, {{0, 0, 0}}},
      // A 25-frame reference vowel averages its 10 largest amplitudes (1000), not all (460).
      {"25 frames",
       {{0,
         0,
         {{0, {{"ae", 0, 25, 0, 100, 0, [] {
                  std::vector<std::int32_t> a(15, 100);
                  a.resize(25, 1000);
                  return a;
                }()}}},
          {1, {{"ae", 25, 35, 500, 100}}}}}},
       {{0.5f, 1.0f, 0.4f}}},
      // An empty vowel range has no energy: the stressed syllable's E is e / P with e = 0.
      {"empty range",
       {{0, 0, {{0, {{"ae", 0, 10, 1000, 100}}}, {1, {{"ae", 100, 100, 0, 0}, {"t", 100, 104, 50, 0}}}}}},
       {{0, 1, 0}}},
      // An unknown vowel is left out: the features stay those of the known one before it.
      {"unknown vowel", {{0, 0, {{1, {{"ae", 0, 10, 1000, 120}, {"ux", 10, 20, 3000, 300}}}}}}, {{1, 2, 1}}},
      // A pitch text shorter than the word's frames: its vowels are left out.
      {"short pitch text", {{0, 0, {{1, {{"ae", 0, 10, 1000, 120}}}}, 5}}, {{0, 0, 0}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    stress_world<detectcalc::syll_stress> w;
    w.model("svm_syll_stress", -1.0f);  // decision 1: nothing marked
    DOMElement* s = w.sentence();
    for (const wd& x : r.words) w.word(s, x);
    ASSERT_EQ(w.run(), 0);
    expect_features(w.check.judged(), r.want);
    for (DOMElement* y : w.sylls) EXPECT_EQ(w.t.int_of(y, "serr_msg"), 1);
  }
}

TEST(SyllStress, ANegativeDecisionSetsTheStressBitOnSyllableAndWord) {
  struct row {
    const char* what;
    bool model;
    float rho;
    std::int32_t serr, werr;
  } rows[] = {
      {"decision 0", true, 0.0f, 1, 0x200},
      {"decision -0.01", true, 0.01f, 0x801, 0xA00},
      {"no model", false, 0.0f, 1, 0x200},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    stress_world<detectcalc::syll_stress> w;
    if (r.model) w.model("svm_syll_stress", r.rho);
    DOMElement* wn = w.word(w.sentence(), {0, 0, {{0, {{"t", 0, 4, 100, 0}}}, {1, {{"ae", 4, 14, 1000, 120}}}}});
    ASSERT_EQ(w.run(), 0);
    EXPECT_EQ(w.t.int_of(w.sylls[0], "serr_msg"), 1);  // not stressed: untouched
    EXPECT_EQ(w.t.int_of(w.sylls[1], "serr_msg"), r.serr);
    EXPECT_EQ(w.t.int_of(wn, "werr_msg"), r.werr);
    if (!r.model) {
      EXPECT_NE(log.text().find("detectcalc_syll_stress::check_syll_stess can not find svm_syll_stess.or!!!."),
                std::string::npos);
    }
  }
}

TEST(SyllStress, SignalsAndFrameRanges) {
  pexapi_test::test_log log;
  stress_world<detectcalc::syll_stress> w;
  w.word(w.sentence(), {0, 0, {{1, {{"ae", 0, 10, 1000, 120}}}}});
  // Without a pitch node first_run fails and names it.
  w.t.amplitudes(w.amps);
  ASSERT_EQ(w.check.ready(), 0);
  EXPECT_EQ(w.check.first_run(0), static_cast<int>(0x80000000u));
  EXPECT_NE(log.text().find("detectcalc_syll_stress::calc_syllable_stress The ED_PITCH_NODE is NULL!"),
            std::string::npos);
  ASSERT_EQ(w.run(), 0);
  ASSERT_NE(w.check.amplitudes(), nullptr);
  struct row {
    std::int32_t start, end;
    float mean;
    std::int32_t end_after;
  } rows[] = {
      {0, 10, 1000.0f, 10}, {100, 100, 0.0f, 100}, {5, 20, 500.0f, 15}, {399, 401, 0.0f, 401}, {400, 400, 0.0f, 400},
      {-1, 3, 0.0f, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.start);
    std::int32_t end = r.end;
    EXPECT_FLOAT_EQ(w.check.top_energy_mean(r.start, &end), r.mean);
    EXPECT_EQ(end, r.end_after);
  }
  EXPECT_NE(log.text().find("frame is out of range "), std::string::npos);

  // Each evaluation binds its own item's tracks: without them the earlier item's are not kept.
  w.t.drop_node("NODE_WAV_AMPLITUDE");
  ASSERT_EQ(w.check.first_run(0), 0);
  EXPECT_EQ(w.check.amplitudes(), nullptr);
  w.t.drop_node("NODE_PITCH");
  EXPECT_EQ(w.check.first_run(0), static_cast<int>(0x80000000u));
  EXPECT_EQ(w.check.pitch_track(), nullptr);
}

// Word stress: a marked word among ordinary words; vowels "ae" of 10 frames.
wd plain(std::int32_t at, std::int32_t amp, float pitch, std::int32_t dp = 0, std::int32_t property = 0) {
  return {dp, property, {{0, {{"ae", at, at + 10, amp, pitch}}}}};
}

TEST(WordStress, NeighboursAcrossSentencesTheTenNearest) {
  stress_world<detectcalc::word_stress> w;
  w.model("svm_word_stress", -1.0f);
  DOMElement* s1 = w.sentence();
  // Twelve ordinary words before: the two farthest loud and high, the ten nearest at 1000 / 100.
  for (int i = 0; i < 12; ++i) w.word(s1, plain(i * 10, i < 2 ? 5000 : 1000, i < 2 ? 300.0f : 100.0f));
  // A marked word that is not judged (dp 16) is neither judged nor a neighbour.
  w.word(s1, plain(120, 9000, 900.0f, 16, 0x20));
  DOMElement* s2 = w.sentence();
  // The marked word: "ae" (10 frames, 2000, pitch 200) and "t" (4 frames): mean phone length 7.
  w.word(s2, {0, 0x20, {{1, {{"ae", 130, 140, 2000, 200}, {"t", 140, 144, 10, 0}}}}});
  ASSERT_EQ(w.run(), 0);
  expect_features(w.check.judged(), {{2.0f, 2.0f, 7.0f}});
}

TEST(WordStress, PitchAtMostATenthAddsNothingButItsEnergyCounts) {
  stress_world<detectcalc::word_stress> w;
  w.model("svm_word_stress", 0.01f);  // decision -0.01: marked
  DOMElement* s = w.sentence();
  w.word(s, plain(0, 1000, 0.1f));
  // Without syllables: passed over, logged, and the run goes on.
  DOMElement* bare = w.t.add(s, "word", {{"dp_message", std::int32_t{0}}, {"property", std::int32_t{0x20}}});
  DOMElement* marked = w.word(s, {0, 0x20, {{1, {{"ae", 20, 30, 2000, 200}}}}});
  pexapi_test::test_log log;
  ASSERT_EQ(w.run(), 0);
  // No neighbour adds pitch: mP is the word's own, f2 = 1.
  expect_features(w.check.judged(), {{2.0f, 1.0f, 10.0f}});
  EXPECT_EQ(w.t.int_of(marked, "werr_msg"), 0xA00);
  EXPECT_EQ(w.t.int_of(bare, "werr_msg"), -999);
  EXPECT_NE(log.text().find("detectcalc_word_stress::final_run The syll_cnt is 0!"), std::string::npos);
}

TEST(WordStress, WordsThatCannotBeJudged) {
  struct row {
    const char* what;
    std::vector<wd> words;
  } rows[] = {
      // No neighbour: no energy reference.
      {"alone", {{0, 0x20, {{1, {{"ae", 0, 10, 2000, 200}}}}}}},
      // Neighbours without energy.
      {"silent neighbours", {plain(0, 0, 100.0f), {0, 0x20, {{1, {{"ae", 10, 20, 2000, 200}}}}}}},
      // Not marked, or not read correctly.
      {"unmarked", {plain(0, 1000, 100.0f), plain(10, 2000, 200.0f)}},
      {"dp 1", {plain(0, 1000, 100.0f), plain(10, 2000, 200.0f, 1, 0x20)}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    stress_world<detectcalc::word_stress> w;
    w.model("svm_word_stress", 0.01f);
    DOMElement* s = w.sentence();
    for (const wd& x : r.words) w.word(s, x);
    ASSERT_EQ(w.run(), 0);
    EXPECT_TRUE(w.check.judged().empty());
    for (DOMElement* wn : w.words) EXPECT_EQ(w.t.int_of(wn, "werr_msg"), 0x200);
  }
}

}  // namespace

namespace {

// The stress bit survives only when the syllable-error check runs first: it writes "serr_msg"
// whole. The module over the real factory, with a mispronounced, unstressed stressed syllable.
TEST(DetectcalcChain, SyllableErrorsBeforeSyllableStressKeepBothMarks) {
  struct row {
    const char* list;
    std::int32_t serr;
  } rows[] = {
      {"syll_error|syll_stress", 0x801},
      {"syll_stress|syll_error", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    stress_world<detectcalc::syll_stress> w;
    w.model("svm_syll_stress", 0.01f);  // every stressed syllable unstressed
    w.m.weights("syll_threshold", "1_phone\t-1\n5_phone\t-1\n");
    w.m.errors("syll_error_list", "x+y|z\n");
    DOMElement* wn = w.word(w.sentence(), {0, 0, {{1, {{"ae", 0, 10, 1000, 120}}}}});
    DOMElement* phone = w.t.rec->first_at_level(wn, "phone", 1);
    w.t.set(phone, {{"gwpp", -3.0f}, {"first_best", std::string("ih")}, {"dp_message", std::int32_t{0}}});
    w.t.set(w.sylls[0], {{"serr_msg", std::int32_t{0}}});
    w.t.amplitudes(w.amps);
    w.t.pitch_track({0, 0, 0});
    detectcalc::detected_computing m;
    w.u.put("sub_module", "value", r.list);
    m.set_cfg_units(&w.u.own, &w.u.category);
    m.set_data(&w.t.tree);
    ASSERT_EQ(m.init(), 0);
    ASSERT_EQ(m.ready(), 0);
    ASSERT_TRUE(m.is_ready());
    ASSERT_EQ(m.first_run(0), 0);
    ASSERT_EQ(m.run(0), 0);
    ASSERT_EQ(m.final_run(0), 0);
    EXPECT_EQ(w.t.int_of(w.sylls[0], "serr_msg"), r.serr);
    EXPECT_EQ(w.t.int_of(wn, "werr_msg"), 0xA00);
    EXPECT_EQ(m.fini(), 0);
  }
}

}  // namespace
