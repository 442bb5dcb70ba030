// The filter-bank mean normaliser against a 40-channel reference written here (the statics less
// a mean, deltas and accelerations by regression over +-2 frames with the end frames replicated),
// stepped online one frame at a time, and its first 13 channels against the cepstral normaliser
// on the same values (the two share their online steps).
#include "engine/speech/featbuf/ftbk_cmn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/featbuf/feature_buffers.h"

namespace ftbk_cmn_test {

constexpr int k_ch = 40;

// copy_out takes the room in size and leaves the number of bytes copied there, so the vector's
// length comes from size after the call and not from the room of 12 extra bytes. A refused copy
// gives an empty vector.
std::vector<float> held_values(feature_buffer<float>* b) {
  std::uint32_t size = b->data_size() + 12;
  std::vector<char> bytes(size);
  if (!b->copy_out(bytes.data(), &size, false, true)) return {};
  std::vector<float> v(size / sizeof(float));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

// Regression over +-2 frames, ends replicated, of a channel-major series (n x k_ch).
std::vector<double> regression(const std::vector<double>& x, int n) {
  // The divisor 10 is 2 x (1 + 4), the sum of the squared distances on both sides. Clamping the
  // index repeats the end frames: at i = 0 both earlier neighbours are frame 0. The whole series
  // must be there at once, which is why the reference can only run after the last frame.
  std::vector<double> d(x.size());
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < k_ch; ++c) {
      double t = 0;
      for (int k = 1; k <= 2; ++k)
        t += k * (x[static_cast<std::size_t>(std::min(i + k, n - 1)) * k_ch + c] - x[static_cast<std::size_t>(std::max(i - k, 0)) * k_ch + c]);
      d[static_cast<std::size_t>(i) * k_ch + c] = t / 10.0;
    }
  return d;
}

// The remainder makes the values jump from frame to frame, so a shift by one frame or one channel
// shows. For k = 1 and c = 2 it is 59 / 7 - 5 + 0.5, about 3.93.
float value(int k, int c) { return static_cast<float>(((k * 37 + c * 11) % 101) / 7.0 - 5.0 + 0.25 * c); }

TEST(FtbkCmn, OnlineStepsEqualTheReference) {
  constexpr int n = 120;
  std::vector<float> mean(k_ch);
  for (int c = 0; c < k_ch; ++c) mean[c] = 0.5f * static_cast<float>(c) - 3.0f;
  // Without a fixed mean the online steps subtract the initial mean, so both cases must give the
  // same numbers and share one reference.
  for (const bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed mean" : "initial mean");
    ftbk_buffer in, out;
    cmn_ns::ftbk_cmn norm;
    ASSERT_EQ(norm.init(), 0);
    norm.input = &in;
    norm.output = &out;
    if (fixed) norm.fixed_mean = mean.data();
    for (int k = 0; k < n; ++k) {
      // Only the first 40 values are filled. The other 80 stay zero, so the deltas and
      // accelerations found in the output must have been made by the normaliser.
      float f[3 * k_ch] = {};
      for (int c = 0; c < k_ch; ++c) f[c] = value(k, c);
      in.write(f, sizeof f);
      ASSERT_EQ(norm.add_frame(f), 0);
      norm.online_cmn(k, mean.data(), false);
    }
    // Online, frames leave once their accelerations are final.
    EXPECT_GT(held_values(&out).size(), 0u);
    // Some frames must still be held back here, because an acceleration needs deltas of later
    // frames, which in turn need later statics. The final call with -1 releases them.
    EXPECT_LT(held_values(&out).size(), static_cast<std::size_t>(n) * 3 * k_ch);
    norm.online_cmn(-1, mean.data(), true);
    EXPECT_TRUE(norm.finished());
    std::vector<double> stat(static_cast<std::size_t>(n) * k_ch);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < k_ch; ++c) stat[static_cast<std::size_t>(k) * k_ch + c] = value(k, c) - mean[c];
    // The accelerations are the same regression run over the finished deltas, so the replicated
    // end values there are deltas and not statics.
    const std::vector<double> delta = regression(stat, n), accel = regression(delta, n);
    const std::vector<float> got = held_values(&out);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(n) * 3 * k_ch);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < k_ch; ++c) {
        // The output has 120 values per frame, the reference series 40. For k = 2 and c = 5, at is
        // 240 and i is 85: the static is read at 245, the delta at 285 and the acceleration at
        // 325.
        const std::size_t at = static_cast<std::size_t>(k) * 3 * k_ch, i = static_cast<std::size_t>(k) * k_ch + c;
        ASSERT_NEAR(got[at + c], stat[i], 1e-4) << k << " " << c;
        ASSERT_NEAR(got[at + k_ch + c], delta[i], 1e-4) << k << " " << c;
        ASSERT_NEAR(got[at + 2 * k_ch + c], accel[i], 1e-4) << k << " " << c;
      }
  }
}

// 70 frames go past the start window of 50, so the waiting calls, the call that catches up and the
// single steps after it are all compared.
TEST(FtbkCmn, TheFirstThirteenChannelsAreTheCepstralNormalisers) {
  constexpr int n = 70;
  std::vector<float> mean(k_ch, 1.5f);
  ftbk_buffer fin, fout;
  mfcc_buffer cin, cout;
  cmn_ns::ftbk_cmn f;
  cmn_ns::cmn c;
  f.init();
  c.init();
  f.input = &fin;
  f.output = &fout;
  c.input = &cin;
  c.output = &cout;
  // The input buffers stay empty in this test: the online steps work from what add_frame was
  // given. The cepstral normaliser gets the same array, whose values from 13 on are further
  // channels and not deltas. The outputs can only agree if it ignores them.
  for (int k = 0; k < n; ++k) {
    float v[3 * k_ch] = {};
    for (int q = 0; q < k_ch; ++q) v[q] = value(k, q);
    f.add_frame(v);
    c.add_frame(v);
    EXPECT_EQ(f.online_cmn(k, mean.data(), false), c.onlineCMN(k, mean.data(), false)) << k;
    EXPECT_EQ(f.frames_normalised(), c.frames_normalised()) << k;
  }
  f.online_cmn(-1, mean.data(), true);
  c.onlineCMN(-1, mean.data(), true);
  const std::vector<float> a = held_values(&fout), b = held_values(&cout);
  ASSERT_EQ(a.size() / 120, b.size() / 39);
  // Frames are 120 and 39 values wide, with groups of 40 and 13. For k = 1, g = 2, q = 3, entry
  // 203 of one is compared with entry 68 of the other.
  for (std::size_t k = 0; k < a.size() / 120; ++k)
    for (int g = 0; g < 3; ++g)
      for (int q = 0; q < 13; ++q) ASSERT_FLOAT_EQ(a[k * 120 + g * 40 + q], b[k * 39 + g * 13 + q]) << k;
}

}  // namespace ftbk_cmn_test
