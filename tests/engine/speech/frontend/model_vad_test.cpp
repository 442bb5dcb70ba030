// The model voice-activity detector over scripted frame scores: one-Gaussian speech and nonspeech
// models whose score is twice the first value of a frame (testutil/vad_models.h).
#include "engine/speech/frontend/model_vad.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/speech/frontend/testutil/vad_models.h"

namespace {

using segs = std::vector<vad_ns::vad_endpoint::segment>;
constexpr int k_fail = static_cast<int>(0x80000000u);

// Runs of (frames, speech?) as scores +1 / -1.
std::vector<float> script(std::initializer_list<std::pair<int, bool>> runs) {
  std::vector<float> s;
  for (const auto& [n, speech] : runs) s.insert(s.end(), static_cast<std::size_t>(n), speech ? 1.0f : -1.0f);
  return s;
}

struct detector {
  sres::hmm_res res;
  vad_ns::vad v;
  vad_ns::vad_endpoint out;
  explicit detector(const vad_ns::vad_param& p = {}) {
    EXPECT_EQ(speech_test::load_vad_models(res), 0);
    EXPECT_EQ(v.load_models(&res), 0);
    v.set_output(&out);
    EXPECT_EQ(v.init(&p), 0);
  }
  void feed(const std::vector<float>& scores) {
    for (float s : scores) ASSERT_EQ(v.input_data(speech_test::frame_with_score(s).data()), 0);
  }
  segs run(const std::vector<float>& scores) {
    feed(scores);
    EXPECT_EQ(v.finish(), 0);
    return out.segments;
  }
};

TEST(ModelVad, ScoresAreTheLikelihoodRatioOfTheMixtures) {
  detector d;
  for (float s : {-8.0f, -1.0f, 0.0f, 0.5f, 6.0f})
    EXPECT_NEAR(d.v.score_frame(speech_test::frame_with_score(s).data()), s, 1e-4) << s;
  struct row {
    float a, b, want;
  };
  for (const row& r : {row{0.0f, 0.0f, 0.6931472f}, row{-1e10f, 2.0f, 2.0f}, row{-6e9f, -7e9f, -1e10f},
                       row{1.0f, -20.0f, 1.0f}})
    EXPECT_NEAR(vad_ns::vad::log_add(r.a, r.b), r.want, 1e-5f * std::max(1.0f, std::abs(r.want)));
}

TEST(ModelVad, SegmentsOfScriptedScores) {
  vad_ns::vad_param split_params;
  split_params.max_pause = 30;
  struct row {
    const char* what;
    vad_ns::vad_param p;
    std::vector<float> scores;
    segs want;
  };
  const row rows[] = {
      {"short candidate", {}, script({{20, false}, {9, true}, {30, false}}), {}},
      {"ending in speech", {}, script({{30, false}, {70, true}}), {{5, 99}}},
      {"candidate near the start", {}, script({{10, false}, {40, true}}), {{0, 49}}},
      {"ending in a long silence", {}, script({{30, false}, {70, true}, {100, false}}), {{5, 125}}},
      {"ending in a short pause", {}, script({{30, false}, {70, true}, {10, false}}), {{5, 109}}},
      {"middle split", split_params, script({{30, false}, {30, true}, {40, false}, {50, true}}), {{5, 80}, {81, 149}}},
      {"pause of 21 after long speech", {}, script({{800, true}, {21, false}, {100, true}}), {{0, 920}}},
      {"pause of 22 after long speech", {}, script({{800, true}, {22, false}, {100, true}}), {{0, 811}, {812, 921}}},
      {"pause of 70 after short speech", {}, script({{100, true}, {70, false}, {100, true}}), {{0, 269}}},
      {"pause of 71 after short speech", {}, script({{100, true}, {71, false}, {100, true}}), {{0, 125}, {146, 270}}},
  };
  for (const row& r : rows) {
    detector d(r.p);
    EXPECT_EQ(d.run(r.scores), r.want) << r.what;
    EXPECT_EQ(d.out.open_begin, 0) << r.what;
    EXPECT_EQ(d.out.last_speech_frame, 0) << r.what;
  }
}

TEST(ModelVad, ProgressValuesWhileSpeechLasts) {
  struct row {
    int silence;
    int open_begin, settled;
  };
  for (const row& r : {row{40, 15, 14}, row{26, 1, 0}, row{10, 0, 0}}) {
    detector d;
    d.feed(script({{r.silence, false}, {20, true}}));
    EXPECT_TRUE(d.out.segments.empty());
    EXPECT_EQ(d.out.open_begin, r.open_begin) << r.silence;
    EXPECT_EQ(d.out.settled_frame, r.settled) << r.silence;
    EXPECT_EQ(d.out.last_speech_frame, r.silence + 19) << r.silence;
  }
  // A long pause closes the segment with a tail and settles the frames before it.
  detector d;
  d.feed(script({{40, false}, {20, true}, {130, false}}));
  EXPECT_EQ(d.out.segments, (segs{{15, 85}}));
  EXPECT_EQ(d.out.closed_end, 85);
  EXPECT_EQ(d.out.settled_frame, 190 - 1 - 25);
}

TEST(ModelVad, RedecideStepsTheKeptScoresAgain) {
  vad_ns::vad_param p;
  p.max_pause = 30;
  detector d(p);
  const segs first = d.run(script({{30, false}, {30, true}, {40, false}, {50, true}, {5, false}}));
  vad_ns::vad_endpoint again;
  d.v.set_output(&again);
  ASSERT_EQ(d.v.redecide(&p), 0);
  EXPECT_EQ(again.segments, first);

  // Other parameters decide the same scores differently: with long pauses there is one segment.
  vad_ns::vad_endpoint longer;
  d.v.set_output(&longer);
  vad_ns::vad_param q;
  ASSERT_EQ(d.v.redecide(&q), 0);
  EXPECT_EQ(longer.segments, (segs{{5, 154}}));

  detector empty;
  EXPECT_EQ(empty.v.redecide(&p), 1945);
  EXPECT_EQ(empty.v.redecide(nullptr), -1);
}

TEST(ModelVad, ParametersByCode) {
  vad_ns::vad v;
  int out = 0;
  ASSERT_EQ(v.set_param(0, 150), 0);
  ASSERT_EQ(v.get_param(0, &out), 0);
  EXPECT_EQ(out, 150);
  ASSERT_EQ(v.set_param(3, 40), 0);
  ASSERT_EQ(v.get_param(3, &out), 0);
  EXPECT_EQ(out, 40);
  EXPECT_EQ(v.param().margine_length, 40);
  EXPECT_EQ(v.set_param(6, 1), 6);
  EXPECT_EQ(v.get_param(-1, &out), 6);
  EXPECT_EQ(v.init(nullptr), -1);
}

TEST(ModelVad, WithoutModelsNothingIsDecided) {
  vad_ns::vad v;
  vad_ns::vad_endpoint out;
  v.set_output(&out);
  vad_ns::vad_param p;
  ASSERT_EQ(v.init(&p), 0);
  EXPECT_EQ(v.input_data(speech_test::frame_with_score(1).data()), k_fail);
  EXPECT_EQ(v.finish(), k_fail);
  EXPECT_EQ(v.redecide(&p), k_fail);
  EXPECT_TRUE(v.scores().empty());

  struct row {
    bool with_nonspeech;
    int dims;
  };
  for (const row& r : {row{false, 39}, row{true, 13}}) {
    sres::hmm_res res;
    ASSERT_EQ(speech_test::load_vad_models(res, r.with_nonspeech, r.dims), 0);
    EXPECT_EQ(v.load_models(&res), k_fail) << r.dims;
    EXPECT_FALSE(v.models_loaded());
  }
  EXPECT_EQ(v.load_models(nullptr), k_fail);
}

}  // namespace
