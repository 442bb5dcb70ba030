// The offline sub-module's energy detectors and its segment arithmetic over scripted energies and
// frames.
#include "engine/speech/submodules/energy_vad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/speech/submodules/feature_frames.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace {

using speechproc::frame_bounds;

// Energies: runs of (frames, level).
std::vector<double> energies(std::initializer_list<std::pair<int, double>> runs) {
  std::vector<double> e;
  for (const auto& [n, level] : runs) e.insert(e.end(), static_cast<std::size_t>(n), level);
  return e;
}

constexpr double kQuiet = 5.0e5;  // the floor of 400000 plus a little noise
constexpr double kLoud = 1.0e9;
constexpr double kMid = 1.0e7;    // above the low threshold of quiet noise, below the high one

TEST(ProtoVadet, SegmentsOfScriptedEnergies) {
  struct row {
    const char* what;
    std::vector<double> e;
    frame_bounds want;
  };
  const row rows[] = {
      {"nothing", energies({{200, kQuiet}}), {}},
      // The start lies 5 frames before the loud ones: 29 loud frames make 34, under the 35 kept.
      {"a word under 0.3 s is dropped", energies({{50, kQuiet}, {29, kLoud}, {100, kQuiet}}), {}},
      {"a word of 0.3 s", energies({{50, kQuiet}, {30, kLoud}, {100, kQuiet}}), {{45, 80}}},
      {"a word of 0.6 s", energies({{50, kQuiet}, {60, kLoud}, {100, kQuiet}}), {{45, 110}}},
      {"speech to the end", energies({{50, kQuiet}, {60, kLoud}}), {{45, 109}}},
      {"a dip with loud frames after it is bridged",
       energies({{50, kQuiet}, {40, kLoud}, {10, kQuiet}, {40, kLoud}, {100, kQuiet}}), {{45, 140}}},
      {"a long pause ends the segment",
       energies({{50, kQuiet}, {40, kLoud}, {60, kQuiet}, {40, kLoud}, {100, kQuiet}}), {{45, 90}, {145, 190}}},
      {"a tail of middle energy is added",
       energies({{50, kQuiet}, {40, kLoud}, {1, kQuiet}, {5, kMid}, {100, kQuiet}}), {{45, 98}}},
  };
  for (const row& r : rows) EXPECT_EQ(speechproc::proto_vadet(r.e), r.want) << r.what;
}

TEST(ProtoVadet, LoudStart) {
  // The first noise estimate is loud: speech begins at frame 0 when the first 20 frames hold a
  // run of more than 5 frames above the high threshold, else at the candidate.
  EXPECT_EQ(speechproc::proto_vadet(energies({{40, kLoud}, {60, kQuiet}, {60, kLoud}, {100, kQuiet}})),
            (frame_bounds{{0, 40}, {95, 160}}));
  // A short loud start is no speech: the first segment starts at its candidate.
  EXPECT_EQ(speechproc::proto_vadet(energies({{5, kLoud}, {95, kQuiet}, {60, kLoud}, {100, kQuiet}})),
            (frame_bounds{{95, 160}}));
  const auto loud_throughout = energies({{200, kLoud}});
  EXPECT_TRUE(speechproc::proto_vadet(loud_throughout).empty());
}

TEST(ProtoVadet, FrameEnergies) {
  EXPECT_TRUE(speechproc::proto_frame_energies(std::vector<std::int16_t>(399, 5).data(), 399).empty());
  const std::vector<std::int16_t> flat(560, 100);
  const auto e = speechproc::proto_frame_energies(flat.data(), flat.size());
  ASSERT_EQ(e.size(), 2u);
  EXPECT_DOUBLE_EQ(e[0], 400000.0);
  std::vector<std::int16_t> alt(400);
  for (std::size_t i = 0; i < alt.size(); ++i) alt[i] = i % 2 ? 10 : -10;
  EXPECT_DOUBLE_EQ(speechproc::proto_frame_energies(alt.data(), alt.size())[0], 400000.0 + 400 * 100.0);
  // The engine's energy detector finds the loud second of a recording.
  const auto samples = speech_test::burst(16000, 16000, 16000);
  frame_bounds b;
  EXPECT_EQ(speechproc::pexa_vadet_bounds(samples.data(), samples.size(), &b), 0);
  ASSERT_FALSE(b.empty());
  EXPECT_NEAR(b.front().first, 100, 30);
}

// Frames whose statics all hold the frame's number (deltas 0.5).
std::vector<float> numbered(int n) {
  std::vector<float> f;
  for (int i = 0; i < n; ++i)
    for (int v = 0; v < 39; ++v) f.push_back(v < 13 ? static_cast<float>(i) : 0.5f);
  return f;
}

TEST(SegmentArithmetic, MeansOverSegmentsOrFromFirstToLast) {
  const auto frames = numbered(100);
  float mean[13];
  EXPECT_EQ(speechproc::segments_mean(frames, {{10, 20}, {40, 50}}, false, mean), 22);
  EXPECT_FLOAT_EQ(mean[0], 30.0f);
  // With the pauses: frames 10 to 80.
  EXPECT_EQ(speechproc::segments_mean(frames, {{10, 20}, {70, 80}}, true, mean), 71);
  EXPECT_FLOAT_EQ(mean[5], 45.0f);
  EXPECT_EQ(speechproc::segments_mean(frames, {}, true, mean), 0);
  EXPECT_FLOAT_EQ(mean[0], 0.0f);
  // Bounds past the data count only the frames that exist.
  EXPECT_EQ(speechproc::segments_mean(frames, {{95, 120}}, false, mean), 5);
}

TEST(SegmentArithmetic, EachSegmentReachesToTheMiddleOfThePause) {
  const auto frames = numbered(140);
  const auto out = speechproc::segment_normalise(frames, {{10, 50}, {70, 120}}, nullptr);
  ASSERT_EQ(out.size(), frames.size());
  // Ranges 0-60 (mean 30) and 61-120 (mean 95); frames after 120 unchanged.
  for (const auto& [f, want] : std::vector<std::pair<int, float>>{
           {0, -30.0f}, {60, 30.0f}, {61, -34.0f}, {120, 25.0f}, {121, 121.0f}, {139, 139.0f}}) {
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f) * 39], want) << f;
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f) * 39 + 12], want) << f;
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f) * 39 + 13], 0.5f) << f;
  }
  // The adjustment sees each segment's mean.
  std::vector<float> seen;
  speechproc::segment_normalise(frames, {{10, 50}, {70, 120}}, [&](float* m) { seen.push_back(m[0]); });
  EXPECT_EQ(seen, (std::vector<float>{30.0f, 95.0f}));
  // No segment: everything unchanged.
  EXPECT_EQ(speechproc::segment_normalise(frames, {}, nullptr), frames);
}

}  // namespace
