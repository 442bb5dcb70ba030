// The segmentation and property modules on generated recordings (an espeak-ng sentence of list
// tonal_quality, clean, clipped at +20 dB, at -40 dB, and digital silence), through the speech
// module's calling order with the shipped voice-activity model: the statistics show the expected
// order (clipped counts in the clipped take and far fewer elsewhere, no loud frames at -40 dB,
// decibel levels of 0 and no speech in silence).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/statistics.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_instance.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

struct Take {
  const char* name;
  double gain;  // 0: digital silence
};

tonal::statistics measure(const std::vector<int16_t>& clean, double gain, std::vector<tonal_testutil::Segment>* segments) {
  std::ifstream in(VEK_TONAL_MODEL, std::ios::binary);
  std::vector<uint8_t> model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  void* resources[1] = {model.data()};
  TonalEngine e = nullptr;
  EXPECT_EQ(tonal::initialize(&e, &d, resources, 1, "tonal_modules = TonalVadMod#TonalPropCalcMod"), 0);
  TonalInstance i = nullptr;
  EXPECT_EQ(tonal::create_instance(e, &i), 0);
  EXPECT_EQ(tonal::start(i), 0);
  // Half a second of quiet before and after the sentence.
  std::vector<int16_t> x(8000, 0);
  for (int16_t v : clean) x.push_back(static_cast<int16_t>(std::clamp(std::lround(v * gain), -32768L, 32767L)));
  x.resize(x.size() + 8000, 0);
  const auto* bytes = reinterpret_cast<uint8_t*>(x.data());
  const size_t total = x.size() * 2;
  for (size_t at = 0; at < total; at += 1024) {
    TonalAudioRecord r{const_cast<uint8_t*>(bytes) + at, static_cast<uint32_t>(std::min<size_t>(1024, total - at)), 0,
                       at + 1024 >= total ? 2 : (at ? 1 : 0)};
    EXPECT_EQ(tonal::audio_write(i, &r), 0);
  }
  const tonal::statistics st = tonal_testutil::statistics_of(i);
  *segments = tonal_testutil::segments_of(i);
  EXPECT_EQ(tonal::stop(i), 0);
  EXPECT_EQ(tonal::destroy_instance(e, i), 0);
  EXPECT_EQ(tonal::uninitialize(e), 0);
  return st;
}

TEST(TonalPropsSpeech, GeneratedTakesShowTheExpectedOrder) {
  const auto rec = espeak_fixture::find("tonal_quality", "The weather is lovely this morning, so we will walk to school.");
  ASSERT_GT(rec.samples.size(), 16000u);
  const Take takes[] = {{"clean", 1.0}, {"clipped +20 dB", 10.0}, {"-40 dB", 0.01}, {"silence", 0.0}};
  tonal::statistics st[4];
  std::vector<tonal_testutil::Segment> seg[4];
  for (int k = 0; k < 4; ++k) {
    st[k] = measure(rec.samples, takes[k].gain, &seg[k]);
    const double level = st[k].level_frames ? static_cast<double>(st[k].level_sum) / st[k].level_frames : 0;
    std::printf("%s: %zu segments, speech frames %d, loud %d, clipped %u + %u, mean decibel level %.1f\n",
                takes[k].name, seg[k].size(), st[k].speech_frames, st[k].loud_frames, st[k].speech_clipped,
                st[k].nonspeech_clipped, level);
  }
  // Every take's frames were measured.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(st[k].frame_count, static_cast<int32_t>((rec.samples.size() + 16000) / 160)) << k;
  // Speech in the clean and clipped takes.
  EXPECT_FALSE(seg[0].empty());
  EXPECT_GT(st[0].speech_frames, 100);
  EXPECT_GT(st[0].loud_frames, 50);
  EXPECT_GT(st[0].voiced_frames, 50);
  // Clipped counts in the clipped take: runs at the peak there. The near-peak runs of the other
  // takes (samples within 5 % of their own peaks) are a few, far fewer.
  EXPECT_GT(st[1].speech_clipped, 1000u);
  for (int k : {0, 2, 3})
    EXPECT_LT(20 * (st[k].speech_clipped + st[k].nonspeech_clipped), st[1].speech_clipped + st[1].nonspeech_clipped) << k;
  EXPECT_EQ(st[3].speech_clipped + st[3].nonspeech_clipped, 0u);
  // No loud frames at -40 dB.
  EXPECT_EQ(st[2].loud_frames, 0);
  // Silence: no speech, decibel levels of 0.
  EXPECT_TRUE(seg[3].empty());
  EXPECT_EQ(st[3].speech_frames, 0);
  EXPECT_EQ(st[3].level_sum, 0);
  EXPECT_EQ(st[3].nonspeech_clipped, 0u);
}

}  // namespace
