// The tone evaluation: label splitting and the tone goodness, the context labels of a paper, the
// tone ranges written on the finals, the items it leaves alone, and the recognition of generated
// pitch contours with a small tone set of four contour models.
#include "engine/decode/submods/tone_evaluate.h"
#include "tests/engine/decode/submods/testutil/tone_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

using decinvoke::tone_rec_base;

// The smallest int, with only the top bit set. The goodness table below expects it when there are
// no candidates or when the reference is not among them.
constexpr int k_tone_fail = static_cast<int>(0x80000000u);

// The score is the total over the whole span, not per frame: -10 over frames 0 to 10 counts as
// -1.0 a frame in the goodness. reset() comes before the fields are set so that it cannot undo
// them.
TPathLabel candidate(const char* name, int start, int end, float score) {
  TPathLabel r;
  r.reset();
  r.set_label(name);
  r.start = start;
  r.end = end;
  r.total_likelihood = score;
  return r;
}

// A side that the label does not name must come out as an empty string, while the silence context
// "s" is kept as a context of its own.
TEST(ToneEvaluate, LabelsSplitIntoContextsAndCentre) {
  struct row {
    const char* label;
    const char* left;
    const char* centre;
    const char* right;
  } rows[] = {
      {"TONE1-2+3", "1", "2", "3"}, {"TONEs-2+s", "s", "2", "s"}, {"TONE2+3", "", "2", "3"},
      {"TONE1-2", "1", "2", ""},    {"TONE4", "", "4", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    std::string l, c, x;
    tone_rec_base::split_tone_label(r.label, &l, &c, &x);
    EXPECT_EQ(l, r.left);
    EXPECT_EQ(c, r.centre);
    EXPECT_EQ(x, r.right);
  }
}

// The goodness is -log(1 + the sum of exp(alternative - reference)) over per-frame scores, and the
// pair score is the reference minus its best alternative. In the first row the differences are
// -0.5 and -2.0, so the goodness is about -0.56 and the pair score is -1.0 + 1.5 = 0.5. The limit
// of 6 bounds the exponent only: the third row's pair score stays -10. With no alternative the
// best one counts as -1e10, which gives the huge margin of the fourth row.
TEST(ToneEvaluate, ToneGoodnessAgainstAlternativesOfTheSameContexts) {
  struct row {
    const char* what;
    std::vector<TPathLabel> candidates;
    const char* reference;
    int code;
    const char* rec_tone;
    float tgpp;
    float pair;
  } rows[] = {
      // 10 frames: per-frame -1.0 for the reference, -1.5 and -3.0 for the alternatives of its
      // contexts; the one of other contexts does not count.
      {"two alternatives",
       {candidate("TONE1-2+3", 0, 10, -10.0f), candidate("TONE1-3+3", 0, 10, -15.0f),
        candidate("TONE1-4+3", 0, 10, -30.0f), candidate("TONE2-1+3", 0, 10, 0.0f)},
       "TONE1-2+3", 0, "TONE1-2+3", static_cast<float>(-std::log(1.0 + std::exp(-0.5) + std::exp(-2.0))), 0.5f},
      {"an alternative stronger than the reference",
       {candidate("TONE1-2+3", 0, 10, -30.0f), candidate("TONE1-1+3", 0, 10, -10.0f)}, "TONE1-2+3", 0, "TONE1-1+3",
       static_cast<float>(-std::log(1.0 + std::exp(2.0))), -2.0f},
      {"an advantage over 6 a frame counts as 6",
       {candidate("TONE1-2+3", 0, 10, -100.0f), candidate("TONE1-1+3", 0, 10, 0.0f)}, "TONE1-2+3", 0, "TONE1-1+3",
       static_cast<float>(-std::log(1.0 + std::exp(6.0))), -10.0f},
      {"no alternative of its contexts", {candidate("TONEs-2+s", 0, 10, -10.0f)}, "TONEs-2+s", 0, "TONEs-2+s", 0.0f,
       static_cast<float>(-1.0 + 1e10)},
      {"centre 0", {candidate("TONE1-0+3", 0, 10, -10.0f)}, "TONE1-0+3", 0, "TONE1-0+3", 0.0f, 7.0f},
      {"no candidates", {}, "TONE1-2+3", k_tone_fail, "TONE1-2+3", 7.0f, 7.0f},
      {"the reference not among them", {candidate("TONE1-3+3", 0, 10, -10.0f)}, "TONE1-2+3", k_tone_fail, "TONE1-2+3", 7.0f,
       7.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string rec;
    // 7.0 marks an output that was not written: both scores keep it on a failure, and the pair
    // score keeps it for centre 0. The recognised label has no such case, as it falls back to the
    // reference even on a failure.
    float tgpp = 7.0f, pair = 7.0f;
    EXPECT_EQ(tone_rec_base::calc_tone_gwpp(r.candidates, r.reference, 6.0f, &rec, &tgpp, &pair), r.code);
    EXPECT_EQ(rec, r.rec_tone);
    EXPECT_NEAR(tgpp, r.tgpp, 1e-4);
    // The tolerance grows with the expected value because neighbouring floats near 1e10 lie 1024
    // apart, so a fixed 1e-4 would be meaningless there.
    EXPECT_NEAR(pair, r.pair, std::fabs(r.pair) * 1e-6 + 1e-4);
  }
}

using submods_test::final_def;
using submods_test::tone_world;

// The kind is case-sensitive, as "ZP" is refused while "zp" is the world's default. No paper or
// pitch is set up, and the code differs from the 2055 of a missing tree, so the kind is judged
// first.
TEST(ToneEvaluate, AnUnknownKindIsRefused) {
  for (const char* type : {"ZP", "", "xx"}) {
    SCOPED_TRACE(type);
    tone_world t(type);
    EXPECT_EQ(t.run(), 6);
  }
}

// The neighbours come from other syllables, and "s" stands at both ends of the paper. When the
// middle final has dp_message 32, the ones around it become neighbours: 1 and 4 give "TONEs-1+4"
// and "TONE1-4+s".
TEST(ToneEvaluate, ContextLabelsRunAcrossThePaper) {
  struct row {
    const char* what;
    std::vector<final_def> finals;
    std::vector<std::string> labels;
  } rows[] = {
      {"one final", {{"TONE3", 0, 10}}, {"TONEs-3+s"}},
      {"a digit 6 reads as 0", {{"TONE6", 0, 10}}, {"TONEs-0+s"}},
      {"three", {{"TONE1", 0, 10}, {"TONE2", 10, 20}, {"TONE4", 20, 30}}, {"TONEs-1+2", "TONE1-2+4", "TONE2-4+s"}},
      {"an inserted final is left out",
       {{"TONE1", 0, 10}, {"TONE2", 10, 20, 32}, {"TONE4", 20, 30}},
       {"TONEs-1+4", "TONE1-4+s"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tone_world t;
    t.paper(r.finals);
    std::vector<std::string> got;
    // The world puts an initial with is_yun 0 before each final, so the number of labels also
    // shows that initials get none.
    for (const auto& [node, label] : decinvoke::tone_rec_zp::context_labels(t.rec)) got.push_back(label);
    EXPECT_EQ(got, r.labels);
  }
}

TEST(ToneEvaluate, ItemsWithoutPitchOrFinalsAreLeftAlone) {
  {
    SCOPED_TRACE("no NODE_PITCH");
    tone_world t;
    t.paper({{"TONE1", 0, 20}});
    EXPECT_EQ(t.run(), 0);
    EXPECT_FALSE(t.has(0, "tone_beg_pos"));
    // The tone is still the plain one: without pitch the item ends before the context label
    // replaces it.
    EXPECT_EQ(t.text(0, "tone"), "TONE1");
  }
  {
    SCOPED_TRACE("no tone-bearing phone");
    tone_world t;
    // The only final has dp_message 16 (read as missing), so nothing is left to evaluate although
    // there is pitch.
    t.paper({{"TONE1", 0, 20, 16}});
    t.track(20, [](int) { return 200.0f; });
    EXPECT_EQ(t.run(), 40);
  }
  {
    SCOPED_TRACE("no recognition tree");
    tone_world t;
    // Pitch is absent here too, which alone would give 0, so the missing tree takes precedence.
    EXPECT_EQ(t.run(), 2055);
  }
}

TEST(ToneEvaluate, ToneRangesAreWrittenOnTheFinals) {
  // "sy" is the kind that finds the ranges but recognises no tones, so the ranges can be checked
  // on their own.
  tone_world t("sy");
  // A voiced final, one without frames, one read as missing, one without voice.
  t.paper({{"TONE1", 0, 20}, {"TONE2", 20, 20}, {"TONE3", 20, 30, 16}, {"TONE4", 30, 50}});
  // A pitch of 0 means no voice: frames 0 to 29 are voiced, and the whole fourth final (30 to 50)
  // is not.
  t.track(50, [](int f) { return f < 30 ? 200.0f + f : 0.0f; });
  ASSERT_EQ(t.run(), 0);
  std::int32_t b = -1, e = -1;
  float ratio = 0.0f;
  bool abnormal = true;
  ASSERT_EQ(get_private_value("tone_beg_pos", t.finals[0], &b), 0);
  ASSERT_EQ(get_private_value("tone_end_pos", t.finals[0], &e), 0);
  EXPECT_LE(0, b);
  EXPECT_LT(b, e);
  EXPECT_LE(e, 20);
  ASSERT_EQ(get_private_value("tone_ratio", t.finals[0], &ratio), 0);
  // The ratio is the share of the final's 20 frames that the range covers: a range of 16 frames
  // would give 0.8.
  EXPECT_FLOAT_EQ(ratio, static_cast<float>(e - b) / 20.0f);
  ASSERT_EQ(get_private_value("is_abnormal_pitch", t.finals[0], &abnormal), 0);
  EXPECT_FALSE(abnormal);
  // beg_pos = end_pos: a range and the flag, no ratio.
  EXPECT_TRUE(t.has(1, "tone_beg_pos"));
  EXPECT_TRUE(t.has(1, "is_abnormal_pitch"));
  EXPECT_FALSE(t.has(1, "tone_ratio"));
  // Missing: nothing.
  EXPECT_FALSE(t.has(2, "tone_beg_pos"));
  // Unvoiced: abnormal, ratio 0.2.
  ASSERT_EQ(get_private_value("tone_ratio", t.finals[3], &ratio), 0);
  EXPECT_FLOAT_EQ(ratio, 0.2f);
  ASSERT_EQ(get_private_value("is_abnormal_pitch", t.finals[3], &abnormal), 0);
  EXPECT_TRUE(abnormal);
  // The base kind recognises nothing.
  EXPECT_FALSE(t.has(0, "tgpp"));
  // The final without frames and the unvoiced one still count; only the missing one has no range.
  EXPECT_EQ(t.m->recogniser()->ranges().size(), 3u);
}

TEST(ToneEvaluate, GeneratedContoursAreRecognised) {
  // One syllable per row: the contour spoken 200 Hz around the speaker's level.
  struct row {
    const char* what;
    int tone;
    // A plain function pointer, so the contours must be lambdas without captures.
    float (*pitch)(int);
  } rows[] = {
      {"rising", 2, [](int f) { return 200.0f + 2.0f * static_cast<float>(f); }},
      {"falling", 4, [](int f) { return 240.0f - 2.0f * static_cast<float>(f); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tone_world t;
    // The fixture only records this code, so a failed load of the alternatives has to be caught
    // here.
    ASSERT_EQ(t.res.errors_rc, 0);
    t.paper({{"TONE" + std::to_string(r.tone), 0, 30}});
    t.track(30, r.pitch);
    ASSERT_EQ(t.run(), 0);
    // The run replaces the paper's "TONE2" by the context label and keeps the plain form in
    // "mono_tone".
    EXPECT_EQ(t.text(0, "tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    EXPECT_EQ(t.text(0, "mono_tone"), "TONE" + std::to_string(r.tone));
    EXPECT_EQ(t.text(0, "rec_tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    float tgpp = 0.0f, pair = 0.0f;
    ASSERT_EQ(get_private_value("tgpp", t.finals[0], &tgpp), 0);
    ASSERT_EQ(get_private_value("pair_score", t.finals[0], &pair), 0);
    EXPECT_LE(tgpp, 0.0f);
    EXPECT_GT(pair, 0.0f);
    // The speaker's level is near the contour's mean.
    EXPECT_NEAR(t.m->recogniser()->arithmetic_bias(), 220.0f, 15.0f);
    // The same contour expected with the opposite tone: recognised as what was spoken, with a
    // lower goodness and a negative margin.
    const int wrong = r.tone == 2 ? 4 : 2;
    // Both worlds install their own package manager in the same global slot. This one is destroyed
    // first and puts back the other's, which in turn restores the original, so the nesting must be
    // kept.
    tone_world u;
    u.paper({{"TONE" + std::to_string(wrong), 0, 30}});
    u.track(30, r.pitch);
    ASSERT_EQ(u.run(), 0);
    EXPECT_EQ(u.text(0, "rec_tone"), "TONEs-" + std::to_string(r.tone) + "+s");
    float wrong_tgpp = 0.0f, wrong_pair = 0.0f;
    ASSERT_EQ(get_private_value("tgpp", u.finals[0], &wrong_tgpp), 0);
    ASSERT_EQ(get_private_value("pair_score", u.finals[0], &wrong_pair), 0);
    EXPECT_LT(wrong_tgpp, tgpp);
    EXPECT_LT(wrong_pair, 0.0f);
  }
}

TEST(ToneEvaluate, FinalsThatCannotBeRecognised) {
  {
    SCOPED_TRACE("a final coded with bits of 0x70 (48) keeps its range and gets no verdict");
    tone_world t;
    // 48 contains the bit 16, yet the final is not dropped like one coded 16 alone: it keeps its
    // range and loses only the verdict.
    t.paper({{"TONE4", 0, 30, 48}});
    t.track(30, [](int f) { return 240.0f - 2.0f * static_cast<float>(f); });
    ASSERT_EQ(t.run(), 0);
    EXPECT_TRUE(t.has(0, "tone_beg_pos"));
    EXPECT_EQ(t.text(0, "rec_tone"), "<none>");
    EXPECT_FALSE(t.has(0, "tgpp"));
  }
  {
    SCOPED_TRACE("a neutral tone is recognised as itself with goodness and margin 0");
    tone_world t;
    t.paper({{"TONE0", 0, 30}});
    t.track(30, [](int) { return 210.0f; });
    ASSERT_EQ(t.run(), 0);
    EXPECT_EQ(t.text(0, "rec_tone"), "TONEs-0+s");
    float tgpp = 1.0f, pair = 1.0f;
    ASSERT_EQ(get_private_value("tgpp", t.finals[0], &tgpp), 0);
    // For centre 0 the goodness table leaves the pair score unwritten; on the item it must
    // nevertheless be present, as 0.
    ASSERT_EQ(get_private_value("pair_score", t.finals[0], &pair), 0);
    EXPECT_EQ(tgpp, 0.0f);
    EXPECT_EQ(pair, 0.0f);
  }
  {
    SCOPED_TRACE("labels the tone set has no model of");
    tone_world t;
    // Two finals give the labels "TONEs-2+4" and "TONE2-4+s", while the generated set only has
    // models with silence on both sides.
    t.paper({{"TONE2", 0, 30}, {"TONE4", 30, 60}});
    t.track(60, [](int f) { return 200.0f + static_cast<float>(f % 30); });
    EXPECT_EQ(t.run(), 1294);
    // The context label is written before the recognition fails, so the tone has changed even
    // though the run returns an error.
    EXPECT_EQ(t.text(0, "tone"), "TONEs-2+4");
    EXPECT_EQ(t.text(0, "rec_tone"), "<none>");
  }
}

}  // namespace
