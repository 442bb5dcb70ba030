// Cepstral mean normalisation: offline and both online forms.
#include "engine/speech/featbuf/cmn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/speech/featbuf/feature_buffers.h"

namespace {

using frame = std::vector<float>;

// The step of 0.5 per channel gives each channel its own mean: over v = 1, 2, 3 the mean of
// channel q is 2 + q / 2. A normaliser that mixed up channels would therefore leave something
// other than -1, 0 and 1.
frame raw(float v) {
  frame f(39, 0.0f);
  for (int q = 0; q < 13; ++q) f[q] = v + q * 0.5f;  // raw deltas left 0: the normaliser recomputes
  return f;
}

// A frame is 39 floats, 156 bytes. The copy is offered 12 bytes more than the data, yet the
// samples are read from byte 0 of the result. The frame count comes from the buffer before the
// copy, and a refused copy gives an empty vector, so the callers' size checks catch it.
std::vector<frame> frames_of(feature_buffer<float>* b) {
  std::vector<frame> out(b->data_size() / 156, frame(39));
  std::uint32_t size = b->data_size() + 12;
  std::vector<char> bytes(size);
  if (!b->copy_out(bytes.data(), &size, false, true)) return {};
  for (std::size_t t = 0; t < out.size(); ++t) std::memcpy(out[t].data(), bytes.data() + t * 156, 156);
  return out;
}

struct cmn_fixture : ::testing::Test {
  void SetUp() override {
    norm.init();
    norm.input = &in;
    norm.output = &out;
  }
  // The same frame goes to the input buffer and to the normaliser; neither call stands in for the
  // other. All 39 values are passed although only the first 13 carry data.
  void add(float v) {
    const frame f = raw(v);
    in.write(f.data(), 156);
    norm.add_frame(f.data());
  }
  // The normaliser keeps plain pointers to both buffers. Members are destroyed in reverse order,
  // so declaring the buffers first keeps them alive for as long as the normaliser.
  mfcc_buffer in, out;
  cmn_ns::cmn norm;
};

TEST_F(cmn_fixture, OfflineSubtractsTheMeanAndRecomputesDeltas) {
  for (float v : {1.0f, 2.0f, 3.0f}) add(v);
  ASSERT_TRUE(norm.offlineCMN());
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 3u);
  // The channel offset q / 2 is part of the mean as well and cancels, so every channel expects the
  // same three statics and the same deltas.
  for (int q = 0; q < 13; ++q) {
    EXPECT_FLOAT_EQ(got[0][q], -1.0f);
    EXPECT_FLOAT_EQ(got[1][q], 0.0f);
    EXPECT_FLOAT_EQ(got[2][q], 1.0f);
    EXPECT_FLOAT_EQ(got[1][13 + q], 0.6f);  // (1 (1 - -1) + 2 (1 - -1)) / 10
    EXPECT_FLOAT_EQ(got[0][13 + q], 0.5f);  // (1 (0 - -1) + 2 (1 - -1)) / 10, frame 0 replicated
    EXPECT_FLOAT_EQ(norm.computed_mean()[q], 2.0f + q * 0.5f);
  }
  EXPECT_TRUE(norm.finished());
}

TEST_F(cmn_fixture, OfflineWithAFixedMeanLeavesTheComputedOne) {
  for (float v : {1.0f, 2.0f, 3.0f}) add(v);
  ASSERT_TRUE(norm.offlineCMN());
  // This pointer leads into the fixture's normaliser, so the value is copied before the second one
  // runs. The last check then shows that a fixed mean elsewhere does not disturb it.
  const float* computed = norm.computed_mean();
  ASSERT_NE(computed, nullptr);
  const float before = computed[0];
  // A second recording with a fixed mean.
  mfcc_buffer in2, out2;
  const float fixed[13] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  cmn_ns::cmn other;
  other.init();
  other.input = &in2;
  other.output = &out2;
  // The array is held by pointer and must outlive the normaliser's use of it. With a fixed mean
  // none is computed, so computed_mean() stays null, and the single frame becomes 4 - 10 = -6 in
  // channel 0.
  other.fixed_mean = fixed;
  const frame f = raw(4.0f);
  in2.write(f.data(), 156);
  other.add_frame(f.data());
  ASSERT_TRUE(other.offlineCMN());
  EXPECT_EQ(other.computed_mean(), nullptr);
  const auto got = frames_of(&out2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0][0], -6.0f);
  EXPECT_FLOAT_EQ(got[0][13], 0.0f);  // one frame: no deltas
  EXPECT_FLOAT_EQ(norm.computed_mean()[0], before);
}

// Without input the call still succeeds and ends the recording. The mean must come out as zeros
// and not as the result of a division by a frame count of 0.
TEST_F(cmn_fixture, OfflineOverNoFrameLeavesAZeroMeanAndWritesNothing) {
  ASSERT_TRUE(norm.offlineCMN());
  ASSERT_NE(norm.computed_mean(), nullptr);
  for (int q = 0; q < 13; ++q) EXPECT_EQ(norm.computed_mean()[q], 0.0f);
  EXPECT_EQ(out.data_size(), 0u);
  EXPECT_TRUE(norm.finished());
}

TEST_F(cmn_fixture, OnlineWithAFixedMeanWritesFrameKAtFramePlusSix) {
  // A zero mean leaves the statics as they were, so channel 0 of an output frame is its own index.
  // That is what makes lost, doubled or reordered frames visible below.
  const float fixed[13] = {};
  norm.fixed_mean = fixed;
  const float init[13] = {};
  std::vector<int> written_after;  // output frames after each call
  for (int k = 0; k < 20; ++k) {
    add(static_cast<float>(k));
    ASSERT_TRUE(norm.onlineCMN(-1, init, false));
    EXPECT_EQ(norm.frames_normalised(), k + 1);
    written_after.push_back(static_cast<int>(out.data_size() / 156));
  }
  // The call that normalises frame k + 6 writes frame k.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(written_after[k], std::max(0, k - 5)) << k;
  EXPECT_FALSE(norm.onlineCMN(-1, init, false));  // nothing new
  // After 20 calls 19 - 5 = 14 frames are out. The final call needs no new input: it writes the
  // six held back, 14 to 19.
  ASSERT_TRUE(norm.onlineCMN(-1, init, true));
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 20u);
  for (int k = 0; k < 20; ++k) EXPECT_FLOAT_EQ(got[k][0], static_cast<float>(k)) << k;  // once each, in order
  // A delta reaches two frames to each side. Only frames 2 to 17 have all their neighbours inside
  // 0 to 19; nearer the ends a replicated frame would flatten the ramp.
  for (int k = 2; k < 18; ++k) EXPECT_FLOAT_EQ(got[k][13], 1.0f) << k;  // ramp: delta 1 inside
  EXPECT_TRUE(norm.onlineCMN(-1, init, true));  // finished: nothing more
  EXPECT_EQ(out.data_size(), 20u * 156u);
}

// Without a fixed mean nothing is normalised until 50 frames are in, and the 50th call then
// handles all of them at once. The frames waiting are not lost: 51 come out after the final call.
TEST_F(cmn_fixture, OnlineWithoutAFixedMeanWaitsForTheStartWindow) {
  float init[13];
  for (float& v : init) v = 3.0f;
  for (int k = 0; k < 49; ++k) {
    add(5.0f);
    EXPECT_FALSE(norm.onlineCMN(-1, init, false)) << k;
  }
  add(5.0f);
  ASSERT_TRUE(norm.onlineCMN(-1, init, false));
  EXPECT_EQ(norm.frames_normalised(), 50);
  add(7.0f);
  ASSERT_TRUE(norm.onlineCMN(-1, init, true));
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 51u);
  EXPECT_FLOAT_EQ(got[0][0], 2.0f);   // 5 - 3
  EXPECT_FLOAT_EQ(got[50][0], 4.0f);  // later frames lose the same initial mean
}

// Ten frames are fewer than the start window, but the final flag ends the wait. The initial mean
// is subtracted as it stands, 4 - 1 = 3, with no share taken from the frames themselves.
TEST_F(cmn_fixture, OnlineShortFinalCallUsesTheInitialMean) {
  float init[13];
  for (float& v : init) v = 1.0f;
  for (int k = 0; k < 10; ++k) add(4.0f);
  ASSERT_TRUE(norm.onlineCMN(-1, init, true));
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 10u);
  for (const auto& f : got) EXPECT_FLOAT_EQ(f[0], 3.0f);
}

// The mean is formed once, when 50 frames are there: (50 x 2 + 50 x 6) / 100 = 4. Frame 50 with
// value 10 arrives later and does not move it, hence 10 - 4 = 6.
TEST_F(cmn_fixture, PriorWeighsTheInitialMeanAsFiftyFrames) {
  float m[13];
  for (float& v : m) v = 2.0f;
  for (int k = 0; k < 49; ++k) {
    add(6.0f);
    EXPECT_FALSE(norm.onlineCMN_prior(false, m));
  }
  add(6.0f);
  ASSERT_TRUE(norm.onlineCMN_prior(false, m));
  EXPECT_FLOAT_EQ(norm.current_mean()[0], 4.0f);  // (m + v) / 2
  add(10.0f);
  ASSERT_TRUE(norm.onlineCMN_prior(false, m));
  ASSERT_TRUE(norm.onlineCMN_prior(true, m));
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 51u);
  EXPECT_FLOAT_EQ(got[0][0], 2.0f);
  EXPECT_FLOAT_EQ(got[50][0], 6.0f);  // the mean stays fixed after the first window
}

TEST_F(cmn_fixture, PriorShortFinalCall) {
  float m[13];
  for (float& v : m) v = 1.0f;
  for (float v : {4.0f, 7.0f}) add(v);
  ASSERT_TRUE(norm.onlineCMN_prior(true, m));
  // (50 m + 4 + 7) / (2 + 50) = 61 / 52.
  const float mean = 61.0f / 52.0f;
  const auto got = frames_of(&out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FLOAT_EQ(got[0][0], 4.0f - mean);
  EXPECT_FLOAT_EQ(got[1][0], 7.0f - mean);
  // All 39 values are checked, since with two frames most neighbours of the delta and acceleration
  // steps are replicated ones.
  for (const auto& f : got)
    for (float v : f) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
