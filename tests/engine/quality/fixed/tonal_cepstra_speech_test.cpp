// The fixed-point analysis on an espeak-ng sentence, frame by frame (25 ms windows every 10 ms),
// against the double-precision analysis: log filter outputs, unliftered cepstra and c0 / log
// energy within 0.05 on every frame with speech in it, MFCC and PLP.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/quality/fixed/tonal_cepstra.h"
#include "tests/engine/quality/testutil/cepstra_reference.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"
#include "tools/espeakset/testutil/espeak_speech.h"

namespace {

// Runs the fixed-point cepstra over synthesised speech at 16000 Hz and at 8000 Hz and compares
// each loud enough frame with a double-precision reference. One pool serves the six settings in
// turn: each is prepared, analyses its frames one after another with the same cepstra object, and
// is released before the next, and the pool is destroyed last.
TEST(TonalCepstraSpeech, SentenceFramesMatchTheDoublePrecisionAnalysis) {
  const auto speech16 = espeak_fixture::speak16k(espeak_fixture::kSchoolSentences[0], 0.1, 0.1);
  ASSERT_GT(speech16.size(), 16000u) << "espeak-ng did not speak";
  std::vector<int16_t> speech8;
  // Averages neighbouring samples to halve the rate. The sum is an int, so two loud samples cannot
  // overflow it, and an odd last sample is dropped.
  for (size_t i = 0; i + 1 < speech16.size(); i += 2)
    speech8.push_back(static_cast<int16_t>((speech16[i] + speech16[i + 1]) / 2));

  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 0), 0);
  struct Case {
    int rate, band, warp, energy, power, plp;
  } cases[] = {{16000, 2, 12, 0, 1, 0}, {16000, 3, 8, 1, 1, 0}, {8000, 0, 12, 1, 1, 0}, {8000, 1, 15, 0, 0, 0},
               {16000, 2, 12, 0, 1, 1}, {8000, 0, 10, 0, 0, 1}};
  for (const auto& c : cases) {
    const auto& x = c.rate == 16000 ? speech16 : speech8;
    tonal::cepstra_settings s;
    s.sample_rate = c.rate, s.window_samples = c.rate / 40, s.band = static_cast<uint8_t>(c.band);
    s.warp = static_cast<uint8_t>(c.warp), s.energy = static_cast<uint8_t>(c.energy), s.power = static_cast<uint8_t>(c.power);
    s.plp = static_cast<uint8_t>(c.plp);
    tonal::cepstra cep;
    ASSERT_EQ(tonal::cepstra_prepare(&cep, s, p), 0);
    // A tenth of the rate's tenth: 160 samples at 16000 Hz against a window of 400, so
    // neighbouring frames overlap.
    const int hop = c.rate / 100;
    int frames = 0;
    for (size_t at = 0; at + s.window_samples <= x.size(); at += hop) {
      std::vector<int16_t> w(x.begin() + static_cast<long>(at), x.begin() + static_cast<long>(at) + s.window_samples);
      int peak = 0;
      for (int16_t v : w) peak = std::max(peak, std::abs(int{v}));
      if (peak < 300) continue;  // silence and the quietest edges: the reference's logs of nothing
      ++frames;
      int32_t out[13];
      tonal::cepstra_analyse(&cep, w.data(), out);
      const auto ref = cep_ref::analyse(w, c.rate, c.band, c.warp, false, c.energy != 0, c.power != 0);
      // The filter outputs carry 22 fraction bits (4194304 = 2^22); they are compared for the MFCC
      // settings and skipped for PLP.
      for (int j = 0; j < 24 && !c.plp; ++j)
        ASSERT_NEAR(cep.log_bank[j] / 4194304.0, ref.log_bank[j], 0.05) << c.rate << "/" << c.band << " frame at " << at << " channel " << j;
      const std::vector<double> want = c.plp ? cep_ref::plp(ref, c.band, c.warp, 0) : std::vector<double>(ref.out, ref.out + 13);
      for (int i = 0; i < 12; ++i) {
        // Dividing the lifter out keeps the tolerance even: c11 is scaled by 12, so 0.05 here
        // allows 0.6 in the stored value.
        const double lifter = 1 + 11 * std::sin(cep_ref::kPi * (i + 1) / 22);
        ASSERT_NEAR(out[i] / 4194304.0 / lifter, want[i] / lifter, 0.05)
            << c.rate << "/" << c.band << (c.plp ? " plp" : "") << " frame at " << at << " c" << i + 1;
      }
      // The 13th value has 20 fraction bits, not 22, and no lifter.
      ASSERT_NEAR(out[12] / 1048576.0, want[12], 0.05) << c.rate << "/" << c.band << (c.plp ? " plp" : "") << " frame at " << at;
    }
    // Guards against a pass in which the peak test skipped nearly every frame.
    EXPECT_GT(frames, 100) << c.rate;
    tonal::cepstra_release(&cep, p);
  }
  tonal::pool_destroy(p);
}

}  // namespace
