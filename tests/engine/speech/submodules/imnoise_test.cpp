// Noise imposition: the mixing rules and levels, the offline sub-module over the built-in energy
// detector and the online one over the scripted voice-activity library of tools/fake_voxgate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/res/lexical/data_res.h"
#include "engine/speech/frontend/iv_vadet.h"
#include "tests/engine/speech/frontend/testutil/fake_voxgate.h"
#include "tests/engine/speech/frontend/testutil/noise_resource.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/speech/submodules/audio_off_imnoise.h"
#include "engine/speech/submodules/audio_on_imnoise.h"
#include "engine/speech/submodules/imnoise_mix.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace {

using speechproc::white_noise;

// Seeded Gaussian noise as the resource's samples.
std::vector<std::int16_t> noise_samples(std::size_t n, double sigma = 1000.0) {
  const auto s = speech_test::white_noise(n / 16000.0, sigma, 11);
  return std::vector<std::int16_t>(s.begin(), s.begin() + static_cast<long>(std::min(n, s.size())));
}

TEST(ImnoiseMix, MixingRules) {
  std::vector<std::int16_t> n = {1000, -1000, 500};
  white_noise w;
  w.samples = n.data();
  w.count = 3;
  // Offline: the noise value is limited to +-40, the sum saturates.
  EXPECT_EQ(speechproc::mix_offline(32760, 1.0f, &w), 32767);
  EXPECT_EQ(speechproc::mix_offline(-32760, 1.0f, &w), -32768);
  EXPECT_EQ(speechproc::mix_offline(100, 0.01f, &w), 105);
  EXPECT_EQ(w.pos, 0) << "the noise wraps after its last sample";
  // Online: no limit, and a sum at the range's end keeps the input.
  EXPECT_EQ(speechproc::mix_online(32760, 0.04f, &w), 32760);
  EXPECT_EQ(speechproc::mix_online(100, 1.0f, &w), -900);
  EXPECT_EQ(speechproc::mix_online(-100, 0.5f, &w), 150);
  // A negative or not-a-number gain leaves the input and the position.
  for (float g : {-1.0f, std::nanf("")}) {
    EXPECT_EQ(speechproc::mix_offline(1234, g, &w), 1234);
    EXPECT_EQ(speechproc::mix_online(1234, g, &w), 1234);
    EXPECT_EQ(w.pos, 0);
  }
  // Truncation toward zero.
  EXPECT_EQ(speechproc::mix_offline(0, 0.0019f, &w), 1);   // 1.9
  EXPECT_EQ(speechproc::mix_offline(0, 0.0019f, &w), -1);  // -1.9
}

TEST(ImnoiseMix, Levels) {
  // A constant noise of amplitude A has frame energy 400000 (its deviation from the mean is 0).
  const auto noise = noise_samples(16000);
  white_noise w;
  w.samples = noise.data();
  w.count = static_cast<std::int32_t>(noise.size());
  // Gaussian noise of sigma 1000: (E - 400000) / 160 is about 400 sigma^2 / 160.
  EXPECT_NEAR(speechproc::white_noise_level(w), 10 * std::log10(2.5e6), 0.2);
  w.count = 399;
  EXPECT_FALSE(std::isfinite(speechproc::white_noise_level(w)));
  // The default gain gives the scaled noise the asked RMS in that measure.
  EXPECT_NEAR(speechproc::default_gain(50.0f, 10 * std::log10(2.5e6)), 50.0 / std::sqrt(2.5e6), 1e-6);
  // Speech level: silence has no speech frame.
  const std::vector<std::int16_t> silence(16000, 0);
  EXPECT_EQ(speechproc::speech_level(silence.data(), silence.size(), 20), -1.0);
  const auto tone = speech_test::tone(200, 2.0, 8000);
  std::vector<std::int16_t> s(8000, 0);
  s.insert(s.end(), tone.begin(), tone.end());
  s.insert(s.end(), 8000, 0);
  const double level = speechproc::speech_level(s.data(), s.size(), 20);
  // A sine of amplitude 8000: 400 * 8000^2 / 2 / 400.
  EXPECT_NEAR(level, 10 * std::log10(3.2e7), 1.0);
  EXPECT_EQ(speechproc::speech_level(s.data(), s.size(), 100000), -1.0);
}

TEST(ImnoiseMix, LowFilterKeepsLowFrequenciesAndScalesALoudPeak) {
  auto tone = speech_test::tone(300, 0.2, 10000);
  auto filtered = tone;
  speechproc::low_filter(filtered.data(), filtered.size());
  auto rms = [](const std::vector<std::int16_t>& v) {
    double sum = 0;
    for (std::size_t i = 400; i < v.size(); ++i) sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(v.size() - 400));
  };
  EXPECT_NEAR(rms(filtered), rms(tone), 0.02 * rms(tone)) << "300 Hz passes";
  // A full-scale square wave rings above 32767 once filtered: the whole is scaled to peak 32767.
  std::vector<std::int16_t> square(3200);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? -32768 : 32767;
  speechproc::low_filter(square.data(), square.size());
  int peak = 0;
  for (std::int16_t v : square) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GE(peak, 32766);
  EXPECT_LE(peak, 32767);
}

// A sub-module on a tree with a white-noise resource in package "en".
template <class Sub>
struct noise_rig {
  speech_test::mfcc_world m;
  sres::binary_data_res noise;
  std::vector<std::int16_t> samples;
  std::unique_ptr<Sub> s;

  explicit noise_rig(std::size_t noise_count = 16000) : samples(noise_samples(noise_count)) {
    EXPECT_EQ(speech_test::load_noise(&noise, samples), 0);
    noise.set_name("white_noise");
    noise.set_type(21);
    m.add_resource("white_noise", &noise);
  }
  void start(Sub* sub) {
    s.reset(sub);
    ASSERT_EQ(m.load_cfg(), 0);
    s->set_submod_data(&m.data);
    ASSERT_EQ(s->init(), 0);
    ASSERT_EQ(s->ready(), 0);
  }
  // The item's worked audio now (the output once the sub-module published it).
  std::vector<std::int16_t> worked_now() {
    audio_buffer* b = m.worked();
    std::vector<std::int16_t> out(b->data_size() / 2);
    if (!out.empty()) std::memcpy(out.data(), b->buffer_begin(), out.size() * 2);
    return out;
  }
};

// The RMS of the difference of two recordings.
double rms_diff(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(a.size()));
}

std::vector<std::int16_t> speech_like(double seconds, double amp) {
  auto s = speech_test::tone(220, seconds, amp);
  std::vector<std::int16_t> out(8000, 0);
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), 8000, 0);
  return out;
}

TEST(AudioOffImnoise, TheNoiseLiesTargetDecibelsBelowTheSpeech) {
  noise_rig<speechproc::audio_off_imnoise> r;
  r.m.set("audio_off_imnoise\\strategy", "target_noise", "50");
  r.start(new speechproc::audio_off_imnoise);
  const auto audio = speech_like(2.0, 8000);
  r.m.write_audio(audio);
  ASSERT_EQ(r.s->first_run(0), 0);
  EXPECT_EQ(r.m.worked(), r.s->output()) << "NODE_WORKED_WAV now holds the output";
  EXPECT_TRUE(r.worked_now().empty());
  ASSERT_EQ(r.s->final_run(0), 0);
  const auto out = r.worked_now();
  ASSERT_EQ(out.size(), audio.size());
  // Speech RMS 8000 / sqrt 2; the noise's RMS 50 + 10 log10 2.5 dB below it (quiet enough that
  // the limit of 40 rarely cuts it).
  const double want = 8000 / std::sqrt(2.0) / std::pow(10.0, (50 + 10 * std::log10(2.5)) / 20);
  EXPECT_NEAR(rms_diff(out, audio), want, 0.15 * want);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::abs(out[i] - audio[i]), 40) << i;
}

TEST(AudioOffImnoise, LittleSpeechKeepsTheDefaultGainWithOneWarning) {
  pexapi_test::test_log log;
  noise_rig<speechproc::audio_off_imnoise> r;
  r.m.set("audio_off_imnoise\\strategy", "pre_speech_frame", "50");
  r.m.set("audio_off_imnoise\\strategy", "default_noise_rate", "20");
  r.start(new speechproc::audio_off_imnoise);
  const std::vector<std::int16_t> quiet(16000, 0);
  r.m.write_audio(quiet);
  ASSERT_EQ(r.s->first_run(0), 0);
  const float gain = r.s->noise_rate();
  ASSERT_EQ(r.s->final_run(0), 0);
  EXPECT_EQ(r.s->noise_rate(), gain);
  EXPECT_NE(log.text().find("speechproc::audio_off_imnoise::calc_noise_rate_proto speech frame is less than 0.500000"),
            std::string::npos);
  // RMS 20 in the level's measure (energy / 160 per frame of 400): 20 / sqrt 2.5 in samples.
  EXPECT_NEAR(rms_diff(r.worked_now(), quiet), 20.0 / std::sqrt(2.5), 1.5);
  EXPECT_EQ(r.s->noise_pos(), 0) << "16000 samples of a 16000-sample noise wrap to 0";
}

// One sub-module scores one recording after another: each recording's noise starts at the
// noise's first sample, so the same bytes come out the same (a noise that ran on from the last
// recording gave the same reading another total on its second scoring). The noise is longer than
// the recording, so a noise running on would start the second pass elsewhere.
TEST(AudioOffImnoise, TheSameRecordingGetsTheSameNoiseEachTime) {
  noise_rig<speechproc::audio_off_imnoise> r(48000);
  r.m.set("audio_off_imnoise\\strategy", "target_noise", "20");
  r.start(new speechproc::audio_off_imnoise);
  const auto audio = speech_like(0.5, 4000);
  std::vector<std::vector<std::int16_t>> outs;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass) r.m.w.put_item_audio();  // the next recording's audio nodes
    r.m.write_audio(audio);
    ASSERT_EQ(r.s->first_run(0), 0);
    ASSERT_EQ(r.s->final_run(0), 0);
    EXPECT_EQ(r.s->noise_pos(), static_cast<std::int32_t>(audio.size()));
    outs.push_back(r.worked_now());
    ASSERT_EQ(r.s->clear(), 0);
  }
  ASSERT_EQ(outs[0].size(), audio.size());
  EXPECT_NE(outs[0], audio) << "the noise was mixed in";
  EXPECT_EQ(outs[1], outs[0]);
}

TEST(AudioOffImnoise, BadResourcesAreRefused) {
  struct row {
    const char* what;
    std::size_t noise;
    bool add;
    const char* line;
  };
  for (const row& c : {row{"no resource", 16000, false, "speechproc::audio_off_imnoise::load_res Cannot find res white_noise"},
                       row{"under a frame", 300, true, "white_noise holds 300 samples, under one frame"}}) {
    pexapi_test::test_log log;
    speech_test::mfcc_world m;
    sres::binary_data_res noise;
    const auto samples = noise_samples(c.noise);
    ASSERT_EQ(speech_test::load_noise(&noise, samples), 0);
    noise.set_type(21);
    if (c.add) m.add_resource("white_noise", &noise);
    ASSERT_EQ(m.load_cfg(), 0);
    speechproc::audio_off_imnoise s;
    s.set_submod_data(&m.data);
    ASSERT_EQ(s.init(), 0);
    ASSERT_EQ(s.ready(), 0);
    EXPECT_EQ(s.first_run(0), 1294) << c.what;
    EXPECT_NE(log.text().find(c.line), std::string::npos) << c.what;
    s.clear();
  }
}

TEST(AudioOffImnoise, SaveAudioWritesTheRawSamples) {
  noise_rig<speechproc::audio_off_imnoise> r;
  r.m.set("audio_off_imnoise", "save_audio", "true");
  r.m.make_log_folder();
  r.start(new speechproc::audio_off_imnoise);
  r.m.write_audio(speech_like(0.5, 4000));
  ASSERT_EQ(r.s->first_run(0), 0);
  ASSERT_EQ(r.s->final_run(0), 0);
  std::uintmax_t size = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.m.home() + "/log"))
    if (e.path().filename().string().find("_imnoise.wav") != std::string::npos) size = e.file_size();
  EXPECT_EQ(size, (8000 + 8000 + 8000) * 2u);
}

// The online rig over a scripted detector (the binding outlives the sub-module).
struct voxgate_holder {
  speech_test::fake_voxgate fake;
  explicit voxgate_holder(const std::string& script) : fake(script.c_str()) {}
};
struct online_rig : voxgate_holder, noise_rig<speechproc::audio_on_imnoise> {
  explicit online_rig(const std::string& script, std::initializer_list<std::pair<const char*, const char*>> keys = {})
      : voxgate_holder(script) {
    for (const auto& [k, v] : keys) m.set("audio_on_imnoise\\strategy", k, v);
    start(new speechproc::audio_on_imnoise(fake.lib.get()));
    source = m.worked();
  }
  // More of the recording (the item's audio before NODE_WORKED_WAV holds the output).
  void feed(const std::vector<std::int16_t>& audio, std::size_t from, std::size_t n) {
    source->write(&audio[from], static_cast<std::uint32_t>(n * 2));
  }
  audio_buffer* source = nullptr;
};

TEST(AudioOnImnoise, WithoutTheDecisionTheDefaultGainMixesFromTheFirstRun) {
  online_rig r(speech_test::states({{4000, 1}}), {{"need_calc_noise_rate", "false"}, {"default_noise_rate", "30"}});
  const auto audio = speech_like(2.0, 8000);
  audio_buffer* source = r.m.worked();
  source->write(audio.data(), 6400 * 3);
  ASSERT_EQ(r.s->first_run(0), 0);
  EXPECT_TRUE(r.s->rate_decided());
  EXPECT_EQ(r.s->noise_rate(), r.s->default_noise_rate());
  ASSERT_EQ(r.s->run(0), 0);
  EXPECT_EQ(r.s->output()->data_size(), 6400u * 3);
  EXPECT_EQ(static_cast<vad_ns::iv_vadet*>(r.s->detector())->next_frame(), 0) << "the detector never runs";
  source->write(audio.data() + 9600, static_cast<std::uint32_t>((audio.size() - 9600) * 2));
  ASSERT_EQ(r.s->final_run(0), 0);
  EXPECT_EQ(r.s->output()->data_size(), audio.size() * 2);
}

TEST(AudioOnImnoise, WithoutSpeechTheDecisionFallsAtTheStopTime) {
  online_rig r(speech_test::states({{4000, 0}}), {{"noise_calc_stop_time", "100"}, {"default_noise_rate", "25"}});
  const auto audio = speech_like(3.0, 8000);
  audio_buffer* source = r.m.worked();
  ASSERT_EQ(r.s->first_run(0), 0);
  EXPECT_FALSE(r.s->rate_decided());
  // Chunk by chunk: the rate is decided at the chunk examined with 100 frames behind it.
  int chunks = 0;
  while (!r.s->rate_decided() && chunks < 20) {
    source->write(audio.data() + chunks * 3200, 6400);
    ++chunks;
    ASSERT_EQ(r.s->run(0), 0);
    if (!r.s->rate_decided()) {
      EXPECT_EQ(r.s->output()->data_size(), 0u) << "no mixing while undecided";
    }
  }
  EXPECT_EQ(chunks, 6);
  EXPECT_EQ(r.s->elapsed_frames(), 100);
  EXPECT_EQ(r.s->noise_rate(), r.s->default_noise_rate());
  // The deciding run mixed everything held, from the first sample.
  EXPECT_EQ(r.s->output()->data_size(), 6u * 6400);
}

TEST(AudioOnImnoise, SpeechSetsTheGainFortyDecibelsBelowIt) {
  struct row {
    const char* ignore;
    std::uint32_t skip;
  };
  for (const row& c : {row{"1.9", 32000}, row{"0.9", 0}}) {
    online_rig r(speech_test::states({{50, 0}, {4000, 1}}), {{"noise_beg_ignore_time", c.ignore}});
    const auto audio = speech_test::tone(220, 12.0, 6000);
    ASSERT_EQ(r.s->first_run(0), 0);
    std::size_t at = 0;
    while (!r.s->rate_decided() && at + 3200 <= audio.size()) {
      r.feed(audio, at, 3200);
      at += 3200;
      ASSERT_EQ(r.s->run(0), 0);
    }
    ASSERT_TRUE(r.s->rate_decided()) << c.ignore;
    // Speech from frame 50: 600 frames of speech output come before 850 frames are examined.
    EXPECT_LE(r.s->elapsed_frames(), 850) << c.ignore;
    const double level = r.s->detector()->speech_energy(false, c.skip, true);
    EXPECT_NEAR(r.s->noise_rate(), std::pow(10.0, (level - 40.0 - 40.0) / 20.0), 1e-4) << c.ignore;
  }
}

TEST(AudioOnImnoise, AFinalRunWithoutAWholeChunkLeavesTheAudioAsItIs) {
  online_rig r(speech_test::states({{4000, 1}}));
  const auto audio = speech_test::tone(220, 0.3, 6000);  // 4800 samples: no whole chunk for the decision...
  ASSERT_EQ(r.s->first_run(0), 0);
  r.feed(audio, 0, 3000);
  ASSERT_EQ(r.s->final_run(0), 0);
  EXPECT_FALSE(r.s->rate_decided());
  ASSERT_EQ(r.s->output()->data_size(), 6000u);
  std::vector<std::int16_t> out(3000);
  std::memcpy(out.data(), r.s->output()->buffer_begin(), 6000);
  EXPECT_EQ(out, std::vector<std::int16_t>(audio.begin(), audio.begin() + 3000));
}

TEST(AudioOnImnoise, ResetAfterClearMakesItUsableAgain) {
  online_rig r(speech_test::states({{4000, 0}}), {{"need_calc_noise_rate", "false"}});
  ASSERT_EQ(r.s->clear(), 0);
  EXPECT_EQ(r.s->detector(), nullptr);
  ASSERT_EQ(r.s->reset(), 0);
  ASSERT_NE(r.s->detector(), nullptr);
  ASSERT_EQ(r.s->ready(), 0);
  EXPECT_EQ(r.s->first_run(0), 0);
}

TEST(Imnoise, TheFactoryMakesBoth) {
  speechproc::speechproc_submod_factory f;
  for (const char* name : {"audio_off_imnoise", "audio_on_imnoise"}) {
    speechproc::sub_module_i* m = f.create(name);
    ASSERT_NE(m, nullptr) << name;
    delete m;
  }
}

}  // namespace
