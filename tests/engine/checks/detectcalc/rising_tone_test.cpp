// The rising-tone check: the contour cleaning and features of rising_tone_check on scripted pitch
// values, the scaling and decision with the model's bounds, and the sub-module's choice of the
// word it judges on hand-built papers over a scripted pitch track.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/detectcalc/rising_tone.h"
#include "engine/checks/detectcalc/rising_tone_check.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"

namespace {

using detectcalc::pitch_segment;
using detectcalc::rising_tone_check;
using detectcalc_test::world;
using values = std::vector<float>;

// A linear SVM over named features with min-max bounds: one support vector of the weights, so the
// decision value is the weighted sum of the scaled features minus rho.
std::string tone_svm(const std::vector<std::string>& names, const values& weights, const values& max,
                     const values& min, float rho) {
  // std::to_string writes six decimals, so anything finer is rounded away. For the one feature
  // avg_knl_slope with weight 1, bounds 10 and 0 and rho 0.5 the text carries "ftrname =
  // 1:avg_knl_slope", "max = 1:10.000000", "threshold = 0.500000" and the vector line "1
  // 1:1.000000".
  std::string n = "ftrname =", hi = "max =", lo = "min =", sv = "1";
  // Numbering starts at 1, and the shared number is what ties a name to its bounds and weight. The
  // other lists are indexed by the count of names without a check, so each must be at least that
  // long.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string at = " " + std::to_string(i + 1) + ":";
    n += at + names[i];
    hi += at + std::to_string(max[i]);
    lo += at + std::to_string(min[i]);
    sv += at + std::to_string(weights[i]);
  }
  return "kernel_type = 0\n" + n + "\n" + hi + "\n" + lo + "\nthreshold = " + std::to_string(rho) + "\n" + sv + "\n";
}

// The count is of values, not steps: ramp(145, -5, 10) ends at 100. A count of 0 gives an empty
// list.
values ramp(float from, float step, int n) {
  values v;
  for (int i = 0; i < n; ++i) v.push_back(from + step * static_cast<float>(i));
  return v;
}
// Joining keeps frame positions readable: ramp(100, 1, 30) followed by {0} puts the unvoiced frame
// at position 30, and the next run starts at 31.
values join(std::initializer_list<values> parts) {
  values v;
  for (const values& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The size assertion keeps the loop from indexing past the shorter list. It returns from this
// helper alone, so after a mismatch the calling test still goes on.
void expect_values(const values& got, const values& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << "value " << i;
}

TEST(RisingToneCheck, CleansThePitchIntoSegmentsAndOneContour) {
  struct seg {
    // Both ends are inclusive: a segment from 2 to 5 holds four values.
    int first, last;
    values v;
  };
  struct row {
    const char* what;
    values pitch;
    int start, length;       // the trimmed part
    std::vector<seg> segments;
    int contour_first, contour_last;
  } rows[] = {
      {"zeros trimmed, the inner zero ends two runs too short to count", {0, 0, 120, 0, 130, 0}, 2, 3, {}, 0, 0},
      {"a jump over 50 cuts a run into a short and a long piece; the long one stays",
       {100, 102, 210, 212, 214, 216}, 0, 6, {{2, 5, {210, 212, 214, 216}}}, 2, 5},
      {"without long pieces the short ones are padded to 4 with their mean",
       {100, 104, 0, 200, 0, 0, 150, 152, 154}, 0, 9,
       {{0, 3, {100, 104, 102, 102}}, {6, 9, {150, 152, 154, 152}}}, 0, 9},
      {"30 and 8 values: the first holds 0.79 of them and is the contour",
       join({ramp(100, 1, 30), {0}, ramp(150, 1, 8)}), 0, 39,
       {{0, 29, ramp(100, 1, 30)}, {31, 38, ramp(150, 1, 8)}}, 0, 29},
      {"three segments, none dominant: joined in order across the gaps",
       join({ramp(100, 1, 5), {0}, ramp(106, 1, 5), {0}, ramp(112, 1, 5)}), 0, 17,
       {{0, 4, ramp(100, 1, 5)}, {6, 10, ramp(106, 1, 5)}, {12, 16, ramp(112, 1, 5)}}, 0, 16},
  };
  // In the padding row, 100 and 104 gain two copies of their mean 102, the lone 200 is dropped,
  // and 150, 152, 154 gain one 152. The last segment then ends at position 9 although the input
  // ends at 8, so a contour can reach past the pitch it came from.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rising_tone_check c;
    c.set_values(r.pitch, 0, static_cast<int>(r.pitch.size()) - 1);
    // Cleaning returns 0 even for the row that yields no segment; the lack of voiced pitch becomes
    // a failure later, in extract_ftr.
    ASSERT_EQ(c.pitch_precess(), 0);
    EXPECT_EQ(c.contour_start(), r.start);
    EXPECT_EQ(c.contour_length(), r.length);
    ASSERT_EQ(c.segments().size(), r.segments.size());
    for (std::size_t k = 0; k < r.segments.size(); ++k) {
      EXPECT_EQ(c.segments()[k].first, r.segments[k].first);
      EXPECT_EQ(c.segments()[k].last, r.segments[k].last);
      // Segments hold unsmoothed values, while the contour is smoothed. That is why the contour is
      // compared here by position and size, and by value in the smoothing test.
      expect_values(c.segments()[k].values, r.segments[k].v);
    }
    EXPECT_EQ(c.contour().first, r.contour_first);
    EXPECT_EQ(c.contour().last, r.contour_last);
    // An empty contour reports 0 for both ends, which the length formula would count as one value,
    // so the row without segments needs its own expected size.
    EXPECT_EQ(c.contour().values.size(), r.segments.empty() ? 0u : static_cast<std::size_t>(r.contour_last - r.contour_first + 1));
  }
}

TEST(RisingToneCheck, SmoothsTheContourOverThreePoints) {
  rising_tone_check c;
  // Trimmed to 100, 130, 100, 130: the first two results are 330 / 3 = 110, the third is 360 / 3 =
  // 120. Averaging in place would reuse the smoothed 110 and give 113.33 for the second. The steps
  // of 30 stay under the limit of 50 that would cut the run.
  c.set_values({0, 100, 130, 100, 130, 0}, 0, 5);
  ASSERT_EQ(c.pitch_precess(), 0);
  // First value: mean of the first three; inner values: means of unsmoothed neighbours; last kept.
  expect_values(c.contour().values, {110, 110, 120, 130});
}

TEST(RisingToneCheck, OctaveCorrection) {
  struct row {
    const char* what;
    float s, r;          // the values of the corrected segment and of the reference
    float s_out, r_out;  // after the correction
    int rc;
  } rows[] = {
      {"reference twice as high, below 400: the segment is doubled", 100, 200, 200, 200, 0},
      {"reference high, from 400: it is halved until the ratio is 1.6 or less", 100, 500, 100, 125, 0},
      {"segment twice as high, below 400: the reference is doubled", 300, 150, 300, 300, 0},
      {"segment high, from 400: it is halved until the ratio is 0.7 or more", 800, 200, 200, 200, 0},
      {"ratio 1.6: nothing changes", 100, 160, 100, 160, 0},
      {"a mean of 0: nothing changes, FAIL", 0, 200, 0, 200, static_cast<int>(0x80000000u)},
  };
  // The ratio is reference mean over segment mean, left alone from 0.7 to 1.6. Halving repeats:
  // 500 over 100 goes 5, 2.5, 1.25 and stops at 125; 200 over 800 goes 0.25, 0.5, 1 and stops with
  // the segment at 200. The value that gets doubled or halved differs between the two sides of
  // 400.
  for (const row& x : rows) {
    SCOPED_TRACE(x.what);
    // Four equal values make the mean the value itself, so the ratio can be read straight from the
    // row.
    pitch_segment s{values(4, x.s), 0, 3}, r{values(4, x.r), 5, 8};
    EXPECT_EQ(detectcalc::octave_correct(&s, &r), x.rc);
    expect_values(s.values, values(4, x.s_out));
    expect_values(r.values, values(4, x.r_out));
  }
}

TEST(RisingToneCheck, JoinsAnOctaveJumpWhenThatIsSmoother) {
  // 10 values near 200, a zero, 10 near 100: 10 of 20 values is no dominant share; the second
  // segment is doubled (ratio 1.96) and the corrected merge is the smoother one.
  rising_tone_check c;
  // The means are 204.5 and 104.5. Doubling the second run gives 200 to 218 in steps of 2, so the
  // contour drops from 209 to 200 across the gap instead of from 209 to 100.
  c.set_values(join({ramp(200, 1, 10), {0}, ramp(100, 1, 10)}), 0, 20);
  ASSERT_EQ(c.pitch_precess(), 0);
  ASSERT_EQ(c.segments().size(), 2u);
  // Ten values, one filled gap at position 10, ten values. Position 15 is therefore the fifth
  // value of the second run, 104 before doubling.
  ASSERT_EQ(c.contour().values.size(), 21u);
  EXPECT_NEAR(c.contour().values[15], 208.0f, 1e-3f);  // 2 x 104, smoothed over 2 x (103, 104, 105)
  EXPECT_NEAR(c.contour().values[10], 204.5f, 0.5f);   // the gap on the line from 209 to 200
}

TEST(RisingToneCheck, MergeCostAndLineFit) {
  pitch_segment out;
  // Positions 2 and 3 lie between the segments and are filled on the line from 2 to 8, giving 4
  // and 6. The result is ordered by position, not by argument.
  ASSERT_EQ(detectcalc::merge_segments({{8, 9}, 4, 5}, {{1, 2}, 0, 1}, &out), 0);  // either order
  EXPECT_EQ(out.first, 0);
  EXPECT_EQ(out.last, 5);
  expect_values(out.values, {1, 2, 4, 6, 8, 9});
  ASSERT_EQ(detectcalc::merge_segments({{1, 2}, 0, 1}, {{3, 4}, 2, 3}, &out), 0);  // adjacent
  expect_values(out.values, {1, 2, 3, 4});
  // Both segments claim position 2, so the merge is refused. The output still held the four values
  // of the merge before, so the empty check proves that a failure clears it.
  EXPECT_EQ(detectcalc::merge_segments({{1, 2, 3}, 0, 2}, {{3, 4}, 2, 3}, &out), static_cast<int>(0x80000000u));
  EXPECT_TRUE(out.values.empty());

  // The steps 1, 2, 3 change by 1 twice, which agrees with a cost of 2. Two values have a single
  // step with nothing to compare it to, and cost 0 however large the step is.
  EXPECT_FLOAT_EQ(detectcalc::contour_cost({1, 2, 4, 7}), 2.0f);
  EXPECT_FLOAT_EQ(detectcalc::contour_cost({1, 9}), 0.0f);

  detectcalc::line_fit f;
  // The count passed is 3, so the trailing 8 must not be read: with it the slope would be 2.3.
  // Positions count from 0, which makes the intercept the first value, 1.
  const float v[] = {1, 3, 5, 8};
  ASSERT_EQ(detectcalc::fit_line(v, 3, &f), 0);
  EXPECT_FLOAT_EQ(f.slope, 2.0f);
  EXPECT_FLOAT_EQ(f.intercept, 1.0f);
  EXPECT_FLOAT_EQ(f.mean_square, 0.0f);
  // Two points are refused; a line needs at least three. The feature fallbacks tested below follow
  // from this limit.
  EXPECT_EQ(detectcalc::fit_line(v, 2, &f), static_cast<int>(0x80000000u));
}

TEST(RisingToneCheck, Features) {
  // EXPECT is used because ASSERT needs a function returning void, and this lambda returns a
  // value.
  const auto features_of = [](const values& pitch, int syll_start, int syll_end) {
    rising_tone_check c;
    c.set_values(pitch, syll_start, syll_end);
    EXPECT_EQ(c.pitch_precess(), 0);
    EXPECT_EQ(c.extract_ftr(), 0);
    // make_pair stores copies, so the features and the contour outlive the local check object.
    return std::make_pair(c.features(), c.contour().values);
  };
  // Expected slopes are fitted on the contour the check produced, so smoothing is already in them
  // and the comparison tests which part was used. MergeCostAndLineFit covers the fit itself.
  const auto slope_of = [](const float* v, std::size_t n) {
    detectcalc::line_fit f;
    EXPECT_EQ(detectcalc::fit_line(v, n, &f), 0);
    return f.slope;
  };
  {
    // 7 values cut 2, 2, 3: only the last part has a line, its slope is all three.
    const auto [f, contour] = features_of(ramp(100, 10, 7), 4, 6);
    ASSERT_EQ(contour.size(), 7u);
    EXPECT_EQ(f.size(), 7u);
    const float third = slope_of(contour.data() + 4, 3);
    EXPECT_FLOAT_EQ(f.at("first_seg_slope"), third);
    EXPECT_FLOAT_EQ(f.at("second_seg_slope"), third);
    EXPECT_FLOAT_EQ(f.at("third_seg_slope"), third);
    EXPECT_FLOAT_EQ(f.at("total_slope"), slope_of(contour.data(), 7));
    EXPECT_FLOAT_EQ(f.at("last_syll_slope"), third);  // the syllable over positions 4 to 6
    EXPECT_NEAR(f.at("avg_knl_slope"), 10.0f, 1e-4f);  // the unsmoothed segment
    EXPECT_GT(f.at("word_pitch_var"), 0.0f);
  }
  {
    // 8 values cut 2, 3, 3: the first part has no line, the last slope is repeated.
    const auto [f, contour] = features_of({100, 140, 120, 130, 100, 110, 150, 160}, 0, 1);
    const float second = slope_of(contour.data() + 2, 3), third = slope_of(contour.data() + 5, 3);
    EXPECT_FLOAT_EQ(f.at("first_seg_slope"), second);
    EXPECT_FLOAT_EQ(f.at("second_seg_slope"), third);
    EXPECT_FLOAT_EQ(f.at("third_seg_slope"), third);
    // A syllable of 2 values has no line: the total slope stands for it.
    EXPECT_FLOAT_EQ(f.at("last_syll_slope"), f.at("total_slope"));
  }
  {
    // Below 7 values all three are the total slope.
    const auto [f, contour] = features_of(ramp(100, 3, 5), 0, 4);
    EXPECT_FLOAT_EQ(f.at("first_seg_slope"), f.at("total_slope"));
    EXPECT_FLOAT_EQ(f.at("third_seg_slope"), f.at("total_slope"));
  }
  // Nothing voiced: extraction fails and check judges "not rising".
  rising_tone_check c;
  // No model is set on this object, yet check still returns 0: after a failed extraction the
  // verdict is -1 without one.
  c.set_values({0, 0, 120, 0, 130, 0}, 0, 5);
  ASSERT_EQ(c.pitch_precess(), 0);
  EXPECT_EQ(c.extract_ftr(), static_cast<int>(0x80000000u));
  EXPECT_TRUE(c.failed());
  EXPECT_EQ(c.check(), 0);
  EXPECT_EQ(c.verdict(), -1);
  // check resets the failure flag, so failed() has to be read before check is called.
  EXPECT_FALSE(c.failed());
}

TEST(RisingToneCheck, ScalesWithTheModelsBoundsAndDecides) {
  struct row {
    const char* what;
    float slope;       // of the one segment: its avg_knl_slope
    float max, min, rho;
    float scaled;
    int verdict;
  } rows[] = {
      {"the maximum maps to 1", 10, 10, 0, 0.5f, 1.0f, 1},
      {"the middle maps to 0", 5, 10, 0, 0.5f, 0.0f, -1},
      {"the minimum maps to -1", 0, 10, 0, -0.5f, -1.0f, -1},
      {"a decision value of exactly 0 is rising", 5, 10, 0, 0.0f, 0.0f, 1},
      {"equal bounds map to 0", 7, 3, 3, 0.0f, 0.0f, 1},
  };
  // Scaling is 2 * (slope - min) / (max - min) - 1, and the decision is the scaled value minus
  // rho. Slope 5 within 0 to 10 scales to 0; with rho 0.5 the decision is -0.5 and the verdict -1.
  // Equal bounds would divide by zero, hence their fixed result of 0.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    detectcalc_test::models m;
    sres::svm_res* model = m.svm("tone", tone_svm({"avg_knl_slope"}, {1}, {r.max}, {r.min}, r.rho));
    rising_tone_check c;
    c.set_inputs(nullptr, model, nullptr, nullptr);
    c.set_values(ramp(100, r.slope, 6), 0, 5);
    ASSERT_EQ(c.pitch_precess(), 0);
    ASSERT_EQ(c.extract_ftr(), 0);
    ASSERT_EQ(c.check(), 0);
    // The model names one feature, so the sample has one entry although extraction computes seven:
    // the model's name list selects what is judged.
    ASSERT_EQ(c.sample().size(), 1u);
    EXPECT_NEAR(c.sample()[0], r.scaled, 1e-5f);
    EXPECT_EQ(c.verdict(), r.verdict);
  }
}

// The sub-module over papers of sentences with one word each unless a row says otherwise; every
// word has 10 frames and one syllable over its last 5.
struct tone_world : world {
  // Bounds of -10 and 10 turn a total slope of 4 into 0.4, so the sign survives scaling. With rho
  // 0 that sign decides, and the weight 0 keeps avg_knl_slope out.
  tone_world() {
    check.set_submod_data(&d);
    // Rising when total_slope >= 0.
    m.svm("svm_rising_tone", tone_svm({"total_slope", "avg_knl_slope"}, {1, 0}, {10, 10}, {-10, -10}, 0));
  }
  DOMElement* word(DOMElement* sentence, const values& pitch, std::int32_t property, std::int32_t dp = 0) {
    // Words lie end to end on one track, across sentences too, in the order they are added. The
    // end is exclusive: the first word of 10 values covers 0 to 10 and the next begins at 10.
    const std::int32_t beg = static_cast<std::int32_t>(track.size()), end = beg + static_cast<std::int32_t>(pitch.size());
    track.insert(track.end(), pitch.begin(), pitch.end());
    DOMElement* w = t.add(sentence, "word", {{"dp_message", dp}, {"property", property}, {"beg_pos", beg}, {"end_pos", end}});
    // The syllable starts 5 frames before the end, so a pitch list shorter than 5 would place it
    // before its word.
    t.add(w, "syll", {{"beg_pos", end - 5}, {"end_pos", end}});
    words.push_back(w);
    return w;
  }
  // The track reaches the paper here, so words have to be added before this call. A smaller
  // track_frames cuts the track short while the words keep their positions.
  int run(std::size_t track_frames = ~std::size_t{0}) {
    t.pitch_track(values(track.begin(), track.begin() + static_cast<long>(std::min(track_frames, track.size()))));
    // Each step runs only after the previous one returned 0, so the result is the code of the
    // first failing step.
    int rc = check.init();
    if (rc == 0) rc = check.ready();
    if (rc == 0) rc = check.first_run(0);
    if (rc == 0) rc = check.final_run(0);
    return rc;
  }
  // A word without the attribute reads as 0, the same as one whose value is 0.
  std::int32_t werr(int k) { return t.int_of(words[static_cast<std::size_t>(k)], "werr_msg", 0); }

  detectcalc::rising_tone check;
  values track;
  std::vector<DOMElement*> words;
};

const values k_rise = ramp(100, 5, 10), k_fall = ramp(145, -5, 10), k_silent = values(10, 0.0f);

TEST(RisingTone, JudgesTheLastWordOfEachSentence) {
  struct row {
    const char* what;
    std::function<void(tone_world&)> build;
    // 0x1000 is the mark for a tone that does not rise. The judged word itself needs property
    // 0x40; having it on an earlier word is not enough.
    std::vector<std::int32_t> werr;  // per word
  } rows[] = {
      {"a falling question is marked, a rising one not",
       [](tone_world& w) {
         w.word(w.t.sentence(), k_fall, 0x40);
         w.word(w.t.sentence(), k_rise, 0x40);
       },
       {0x1000, 0}},
      {"a last word marked 32 passes the judgement to the word before",
       [](tone_world& w) {
         DOMElement* s = w.t.sentence();
         // Both words fall, so the place of the mark tells which one was judged.
         w.word(s, k_fall, 0x40);
         w.word(s, k_fall, 0x40, 32);
       },
       {0x1000, 0}},
      {"a last word marked 16 leaves the sentence unjudged",
       [](tone_world& w) {
         DOMElement* s = w.t.sentence();
         w.word(s, k_fall, 0x40);
         w.word(s, k_fall, 0x40, 16);
       },
       {0, 0}},
      {"the mark on an earlier word only: not judged",
       [](tone_world& w) {
         DOMElement* s = w.t.sentence();
         w.word(s, k_fall, 0x40);
         w.word(s, k_fall, 0);
       },
       {0, 0}},
      {"nothing voiced in a covered word: not rising, and the later sentence is judged",
       [](tone_world& w) {
         // The track covers this word and holds zeros for it, so it is judged and marked, unlike a
         // word the track does not reach.
         w.word(w.t.sentence(), k_silent, 0x40);
         w.word(w.t.sentence(), k_fall, 0x40);
       },
       {0x1000, 0x1000}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tone_world w;
    r.build(w);
    EXPECT_EQ(w.run(), 0);
    for (std::size_t k = 0; k < r.werr.size(); ++k) EXPECT_EQ(w.werr(static_cast<int>(k)), r.werr[k]) << "word " << k;
  }
}

TEST(RisingTone, KeepsEarlierBitsAndPassesOverWordsItCannotJudge) {
  pexapi_test::test_log log;
  tone_world w;
  w.word(w.t.sentence(), k_fall, 0x40);
  // The mark is added to what is there: 0x200 with 0x1000 gives 0x1200.
  w.t.set(w.words[0], {{"werr_msg", std::int32_t{0x200}}});
  // No frames: not judged.
  DOMElement* s = w.t.sentence();
  // Built by hand to get equal begin and end positions. It adds nothing to the track, so the next
  // word still begins at 10, and it joins the word list so that werr(1) can find it.
  w.words.push_back(w.t.add(s, "word", {{"dp_message", std::int32_t{0}}, {"property", std::int32_t{0x40}},
                                        {"beg_pos", std::int32_t{10}}, {"end_pos", std::int32_t{10}}}));
  // Beyond the track, and silent where it is held: not judged.
  w.word(w.t.sentence(), join({values(3, 0.0f), k_fall}), 0x40);
  // Thirteen frames keep the first word and the three leading zeros of the last one; its falling
  // part lies beyond the track. Passing over two words is no failure, so the run returns 0.
  EXPECT_EQ(w.run(13), 0);
  EXPECT_EQ(w.werr(0), 0x1200);
  EXPECT_EQ(w.werr(1), 0);
  EXPECT_EQ(w.werr(2), 0);
  EXPECT_EQ(w.check.judged().size(), 1u);
  EXPECT_NE(log.text().find("the word has no frames"), std::string::npos);
  EXPECT_NE(log.text().find("the pitch track does not cover the word"), std::string::npos);
}

TEST(RisingTone, FirstRunNeedsThePitchTrackAndTheModel) {
  {
    pexapi_test::test_log log;
    tone_world w;
    // The steps are called directly because run would write a pitch track first.
    ASSERT_EQ(w.check.init(), 0);
    ASSERT_EQ(w.check.ready(), 0);
    EXPECT_EQ(w.check.first_run(0), static_cast<int>(0x80000000u));
    EXPECT_NE(log.text().find("rising_tone::update_worked_data can't get pitch node!"), std::string::npos);
  }
  {
    pexapi_test::test_log log;
    tone_world w;
    // The world does hold a tone model; changing the configured name makes the lookup miss it.
    w.u.cfg.rising_tone_svm_res_name = "no_such_model";
    w.word(w.t.sentence(), k_fall, 0x40);
    EXPECT_EQ(w.run(), 1294);
    EXPECT_NE(log.text().find("detectcalc::rising_tone::load_res Cannot find res rising tone svm res"),
              std::string::npos);
  }
  {
    tone_world w;
    EXPECT_STREQ(w.check.name(), "sub_module_base");
    ASSERT_EQ(w.check.init(), 0);
    EXPECT_NE(w.check.checker(), nullptr);
    ASSERT_EQ(w.check.fini(), 0);
    // fini drops the checker that init created.
    EXPECT_EQ(w.check.checker(), nullptr);
  }
}

}  // namespace
