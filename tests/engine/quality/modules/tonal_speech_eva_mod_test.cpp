// The speech evaluation module: the leading and trailing stretch copies through the front end
// and the pitch analyser, tested against the detector's mixture with the margins of each end and
// rate; short recordings and writes after the leading stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/quality/modules/tonal_speech_eva_mod.h"
#include "tests/engine/quality/testutil/statistics.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"

namespace tonal_speech_eva_mod_test {

// A detector model whose speech class scores `speech` / 2 on every frame and its competitor 0
// (inverse standard deviations 0): a frame is speech-like exactly when speech / 2 reaches the margin.
std::vector<uint8_t> flat_resource(int32_t speech) {
  tonal_testutil::GmmGaussian other{0, {}, {}}, sp{speech, {}, {}};
  return tonal_testutil::vad_resource(tonal::params_front_end_text, tonal_testutil::gmm_blob({{other}, {sp}}));
}

struct EvaChain {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  std::vector<uint8_t> model;
  void* resources[1];
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  EvaChain(int32_t speech, int32_t rate) : desc(tonal_testutil::chunk_desc(&user)), model(flat_resource(speech)) {
    resources[0] = model.data();
    const std::string text = "tonal_modules = TonalSpeechEvaMod,tonal_sample_rate = " + std::to_string(rate);
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 1, text.c_str()), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
    EXPECT_EQ(tonal::start(i), 0);
  }
  ~EvaChain() {
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  int32_t write(const std::vector<int16_t>& x, int32_t status) {
    TonalAudioRecord r{const_cast<int16_t*>(x.data()), static_cast<uint32_t>(x.size() * 2), 0, status};
    return tonal::audio_write(i, &r);
  }
  const tonal::statistics& stats() const { return tonal_testutil::statistics_of(i); }
  tonal::speech_eva_mod* state() { return tonal_testutil::module_at<tonal::speech_eva_mod>(i, 0); }
};

std::vector<int16_t> tone(int32_t n, double hz, int32_t rate, double amplitude = 8000) {
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) x[static_cast<size_t>(k)] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * k / rate));
  return x;
}

TEST(TonalSpeechEvaMod, SharesFollowTheMarginsOfEachEndAndRate) {
  struct Case {
    const char* name;
    int32_t speech;  // the speech class's constant: it scores half of it
    int32_t rate;
    int16_t front, tail;
  } cases[] = {
      {"above every margin", 20000, 16000, 100, 100},
      {"front margin 4000 met, tail margin 6000 not", 10000, 16000, 100, 0},
      {"below both margins", 7000, 16000, 0, 0},
      {"8 kHz: front margin 6000 met, tail margin 8000 not", 14000, 8000, 100, 0},
      {"8 kHz: above both", 17000, 8000, 100, 100},
  };
  for (const Case& c : cases) {
    EvaChain ch(c.speech, c.rate);
    ASSERT_EQ(ch.write(tone(c.rate * 2, 200, c.rate), 2), 0) << c.name;
    EXPECT_TRUE(ch.state()->front_done) << c.name;
    EXPECT_TRUE(ch.state()->tail_done) << c.name;
    EXPECT_EQ(ch.stats().front_speech_share, c.front) << c.name;
    EXPECT_EQ(ch.stats().tail_speech_share, c.tail) << c.name;
    EXPECT_EQ(ch.state()->front_speech, c.front == 100) << c.name;
    EXPECT_EQ(ch.state()->tail_speech, c.tail == 100) << c.name;
  }
}

TEST(TonalSpeechEvaMod, AStretchIsSpeechFromItsShareOn) {
  // The leading stretch counts as speech from 56 % of its frames on, the trailing one from 65 %.
  struct Case {
    int32_t count, frames, percent;
    bool speech;
  } cases[] = {
      {56, 100, 56, true}, {55, 100, 56, false}, {14, 25, 56, true},  {13, 25, 56, false},
      {65, 100, 65, true}, {64, 100, 65, false}, {0, 0, 56, false},   {0, 10, 56, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tonal::speech_eva_mostly_speech(c.count, c.frames, c.percent), c.speech)
        << c.count << " of " << c.frames << " at " << c.percent << " %";
}

TEST(TonalSpeechEvaMod, VoicedFramesOfEachStretch) {
  // A 200 Hz tone is voiced in both stretches; silence in neither; at 8000 Hz no pitch is tracked.
  struct Case {
    const char* name;
    std::vector<int16_t> audio;
    int32_t rate;
    bool voiced;
  } cases[] = {
      {"tone", tone(32000, 200, 16000), 16000, true},
      {"silence", std::vector<int16_t>(32000, 0), 16000, false},
      {"tone at 8000 Hz", tone(16000, 200, 8000), 8000, false},
  };
  for (const Case& c : cases) {
    EvaChain ch(20000, c.rate);
    ASSERT_EQ(ch.write(c.audio, 2), 0) << c.name;
    EXPECT_EQ(ch.stats().front_voiced_frames > 0, c.voiced) << c.name << " " << ch.stats().front_voiced_frames;
    EXPECT_EQ(ch.stats().tail_voiced_frames > 0, c.voiced) << c.name << " " << ch.stats().tail_voiced_frames;
    EXPECT_LE(ch.stats().front_voiced_frames, 22) << c.name;
  }
}

TEST(TonalSpeechEvaMod, ShortRecordingsAndLaterWrites) {
  {
    // Shorter than the leading stretch (20 frames and 240 samples): nothing is examined.
    EvaChain ch(20000, 16000);
    ASSERT_EQ(ch.write(tone(20 * 160 + 239, 200, 16000), 2), 0);
    EXPECT_FALSE(ch.state()->front_done);
    EXPECT_FALSE(ch.state()->tail_done);
    EXPECT_EQ(ch.stats().front_speech_share, 0);
    EXPECT_EQ(ch.stats().front_voiced_frames, 0);
    EXPECT_EQ(ch.stats().tail_speech_share, 0);
  }
  {
    // The leading stretch is examined once: later writes leave it; a reset examines it again.
    EvaChain ch(20000, 16000);
    ASSERT_EQ(ch.write(tone(8000, 200, 16000), 1), 0);
    ASSERT_TRUE(ch.state()->front_done);
    const int16_t voiced = ch.stats().front_voiced_frames;
    EXPECT_GT(voiced, 0);
    ASSERT_EQ(ch.write(tone(8000, 200, 16000), 1), 0);
    EXPECT_EQ(ch.stats().front_voiced_frames, voiced);
    ASSERT_EQ(ch.write(tone(8000, 200, 16000), 2), 0);
    EXPECT_EQ(ch.stats().front_voiced_frames, voiced);
    EXPECT_EQ(ch.stats().tail_speech_share, 100);
    ASSERT_EQ(tonal::stop(ch.i), 0);
    ASSERT_EQ(tonal::start(ch.i), 0);
    EXPECT_FALSE(ch.state()->front_done);
    ASSERT_EQ(ch.write(tone(8000, 200, 16000), 2), 0);
    EXPECT_EQ(ch.stats().front_voiced_frames, voiced);
    EXPECT_EQ(ch.stats().front_speech_share, 100);
  }
}

}  // namespace tonal_speech_eva_mod_test
