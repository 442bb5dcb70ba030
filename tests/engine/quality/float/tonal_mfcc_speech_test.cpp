// The floating-point MFCC front end on espeak-ng sentences (list tonal_quality): every 39-value
// frame within 1e-3 of the double-precision analysis and regression written in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/quality/float/tonal_mfcc.h"
#include "tests/engine/quality/testutil/float_reference.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_signal.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

struct Frames {
  std::vector<std::vector<float>> rows;
  // The `user` pointer is the `Frames` given to `mfcc_create`. The 39 values are copied into a new
  // row, so they can still be compared after the flush.
  static int32_t take(void* user, const float* v) {
    static_cast<Frames*>(user)->rows.emplace_back(v, v + 39);
    return 0;
  }
};

TEST(TonalFloatMfccSpeech, SentenceFramesMatchTheDoublePrecisionAnalysis) {
  const auto list = espeak_fixture::read_list("tonal_quality");
  // The count is checked first because an empty list would skip the loop below and let the test
  // pass without comparing anything.
  ASSERT_EQ(list.size(), 2u) << "the build's espeak-ng list tonal_quality";
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 0), 0);
  tonal::params prm;
  tonal::params_defaults(&prm);
  tonal::signal_state s;
  ASSERT_EQ(tonal::signal_init(&s, p, prm), 0);
  for (const auto& rec : list) {
    ASSERT_GT(rec.samples.size(), 16000u) << rec.name;
    Frames out;
    tonal::float_mfcc* m = nullptr;
    // Both sentences share the spectral plans in `s`, but each gets its own front end and its own
    // rows, so no regression history runs from one into the next.
    ASSERT_EQ(tonal::mfcc_create(p, &s.spectral, Frames::take, &out, &m), 0);
    std::vector<std::vector<double>> statics;
    // Windows of 400 samples advance by 160 and a shorter tail is dropped. A recording of 16001
    // samples gives 98 frames, the last starting at 15520.
    for (size_t at = 0; at + 400 <= rec.samples.size(); at += 160) {
      ASSERT_EQ(tonal::mfcc_process(m, rec.samples.data() + at), 0);
      statics.push_back(float_ref::mfcc_statics(rec.samples.data() + at));
    }
    // The regression holds back the newest frames until later ones arrive, so without the flush
    // there would be fewer rows than `ref` has.
    ASSERT_EQ(tonal::mfcc_flush(m), 0);
    const auto ref = float_ref::regression(statics);
    ASSERT_EQ(out.rows.size(), ref.size());
    double worst = 0;
    for (size_t t = 0; t < ref.size(); ++t)
      for (size_t k = 0; k < 39; ++k) {
        worst = std::max(worst, std::fabs(out.rows[t][k] - ref[t][k]));
        ASSERT_NEAR(out.rows[t][k], ref[t][k], 1e-3) << rec.name << " frame " << t << " value " << k;
      }
    std::printf("%s: %zu frames, largest difference %.2g\n", rec.name.c_str(), ref.size(), worst);
    tonal::mfcc_destroy(m);
  }
  tonal::signal_release(&s, p);
  tonal::pool_destroy(p);
}

}  // namespace
