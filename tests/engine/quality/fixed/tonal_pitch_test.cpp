// The fixed-point pitch tracker: its tables, texts and codes, the band and voicing of a tone, the
// path's restart, the decision and normalisation delays, the output scaling, and the front end
// that carries it.
#include "engine/quality/fixed/tonal_pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_fixed_tables.h"
#include "engine/quality/fixed/tonal_frontend.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"

namespace tonal_pitch_test {

constexpr double kPi = 3.14159265358979323846;

struct PtPool {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  PtPool() {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
  }
  ~PtPool() { tonal::pool_destroy(p); }
};

struct Tracker {
  tonal::pitch_model* m = nullptr;
  tonal::pitch_instance* t = nullptr;
  Tracker(tonal::pool* p, const char* text) {
    EXPECT_EQ(tonal::pitch_model_create(p, text, &m), 0);
    EXPECT_EQ(tonal::pitch_instance_create(m, &t), 0);
    EXPECT_EQ(tonal::pitch_start(t), 0);
  }
  ~Tracker() {
    tonal::pitch_instance_destroy(t);
    tonal::pitch_model_destroy(m);
  }
  std::vector<int16_t> read_all() {
    std::vector<int16_t> out(40000);
    int32_t got = 0;
    EXPECT_EQ(tonal::pitch_read(t, out.data(), static_cast<int32_t>(out.size() * 2), &got), 0);
    out.resize(static_cast<size_t>(got) / 2);
    return out;
  }
  const tonal::pitch_frame& frame(int i) const { return t->frames[i % tonal::pitch_frame_ring]; }
};

// A tone of `hz` with its first twelve harmonics (falling 3 dB each), or silence where `on` says.
std::vector<int16_t> pt_tone(int rate, double seconds, double hz, double amp = 6000) {
  std::vector<int16_t> x(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < x.size(); ++i) {
    double v = 0;
    for (int h = 1; h <= 12; ++h) v += std::pow(0.7071, h - 1) * std::sin(2 * kPi * h * hz * static_cast<double>(i) / rate);
    x[i] = static_cast<int16_t>(std::lround(amp * v / 3));
  }
  return x;
}

int32_t pt_write(tonal::pitch_instance* t, const std::vector<int16_t>& x, int32_t status) {
  return tonal::pitch_write(t, x.data(), static_cast<int32_t>(x.size() * 2), status);
}

const char* kPreset16k =
    "pitch_type=fsp,pitch_sourcerate=625,pitch_dimsize=4,pitch_fixedmodel=1,pitch_cacheframe=600,"
    "pitch_qmeancoef=22#24#27#23#,pitch_meancoef=25736#18215#17123#26764#,pitch_qmean=14";

TEST(TonalPitchTables, FollowTheirRules) {
  EXPECT_EQ(tonal::fixed_pitch_window400[0], 79);
  EXPECT_EQ(tonal::fixed_pitch_window800[0], 52);
  for (int i = 1; i < 800; ++i)
    ASSERT_EQ(tonal::fixed_pitch_window800[i], std::min(32767.0, std::floor(32768 * (0.54 - 0.46 * std::cos(2 * kPi * i / 799))))) << i;
  const int16_t* c = tonal::fixed_pitch_candidates;
  EXPECT_EQ(c[0], 70);
  EXPECT_EQ(c[64], 134);
  EXPECT_EQ(c[65], 136);
  EXPECT_EQ(c[98], 202);
  EXPECT_EQ(c[99], 205);
  EXPECT_EQ(c[161], 467);
  EXPECT_EQ(c[162], 474);
  const int16_t harmonics[12] = {32767, 30802, 28954, 27217, 25584, 24049, 22606, 21249, 19974, 18776, 17649, 16590};
  for (int h = 0; h < 12; ++h) EXPECT_EQ(tonal::fixed_pitch_harmonics[h], harmonics[h]) << h;
  const int16_t edges[31] = {0,   16,  31,  47,  62,  78,  94,  109, 125, 141, 156, 172, 187, 203, 219, 234,
                             250, 266, 281, 297, 312, 328, 344, 359, 375, 391, 406, 422, 437, 453, 469};
  for (int j = 0; j < 31; ++j) EXPECT_EQ(tonal::fixed_pitch_edges[j], edges[j]) << j;
  for (int k = 1; k < 512; ++k) ASSERT_EQ(tonal::fixed_pitch_recip[k], std::lround(16777216.0 / k)) << k;
}

// The preset text from the front end's pitch sub-record, and the keys' rules (one table).
TEST(TonalPitchConfig, PresetTextAndKeys) {
  tonal::frontend_config fc;
  tonal::frontend_config_defaults(&fc);
  ASSERT_EQ(tonal::frontend_config_apply_text(&fc, "ftr_sourcerate = 625,ftr_lohifreq = 0~8000,ftr_dimsize = 39,ftr_usepitch = atc,"
                                                   "ftr_pitchsize = 2,ftr_qmeancoef = 15#"), 0);
  char text[tonal::pitch_preset_bytes];
  ASSERT_EQ(tonal::pitch_preset_text(fc, text), 0);
  // The pitch entries start at the dimension (39) once a list was parsed.
  EXPECT_STREQ(text, "pitch_type=atc,pitch_sourcerate=625,pitch_dimsize=2,pitch_fixedmodel=1,pitch_cacheframe=600,"
                     "pitch_qmeancoef=22#24#,pitch_meancoef=25736#18215#,pitch_qmean=14");
  fc.cache_frames = fc.pitch.cache_frames = 2000000000;
  for (int k = 0; k < 44; ++k) fc.multipliers[k] = -200000000;
  fc.pitch.dimension = 4;
  EXPECT_EQ(tonal::pitch_preset_text(fc, text), 3);  // would not fit the 201 bytes

  struct Case {
    const char* name;
    const char* text;
    int32_t code;
  } cases[] = {
      {"the preset", kPreset16k, 0},
      {"dimension 3", "pitch_dimsize=3", 3},
      {"dimension 2 then two items", "pitch_dimsize=2,pitch_qmeancoef=1#2#", 0},
      {"four items for dimension 2", "pitch_dimsize=2,pitch_meancoef=1#2#3#4#", 3},
      {"three items for dimension 4", "pitch_qmeancoef=1#2#3#", 3},
      {"unknown key", "pitch_rate=1", 3},
      {"type", "pitch_type=atc", 0},
      {"bad type", "pitch_type=amdf", 3},
      {"fixed model 2", "pitch_fixedmodel=2", 3},
      {"any numbers", "pitch_qmean=-3,pitch_cacheframe=7,pitch_sourcerate=1000", 0},
      {"letters", "pitch_qmean=1x", 3},
  };
  for (const auto& c : cases) {
    tonal::pitch_config cfg;
    EXPECT_EQ(tonal::pitch_config_apply_text(&cfg, c.text), c.code) << c.name;
  }
  tonal::pitch_config cfg;
  ASSERT_EQ(tonal::pitch_config_apply_text(&cfg, "pitch_sourcerate=625"), 0);
  EXPECT_EQ(cfg.sample_rate, 16000);
}

TEST(TonalPitch, CodesOfHandlesRatesAndTheStore) {
  PtPool pool;
  tonal::pitch_model* m = nullptr;
  EXPECT_EQ(tonal::pitch_model_create(pool.p, "pitch_dimsize=3", &m), 3);
  EXPECT_EQ(m, nullptr);
  ASSERT_EQ(tonal::pitch_model_create(pool.p, "pitch_sourcerate=1000,pitch_dimsize=2,pitch_cacheframe=1", &m), 0);
  tonal::pitch_instance* t = nullptr;
  ASSERT_EQ(tonal::pitch_instance_create(m, &t), 0);
  int16_t buf[8];
  int32_t got = 0;
  EXPECT_EQ(tonal::pitch_write(t, buf, 16, 0), 6);
  EXPECT_EQ(tonal::pitch_read(t, buf, 16, &got), 6);
  EXPECT_EQ(tonal::pitch_reset(t), 6);
  EXPECT_EQ(tonal::pitch_start(t), 3);  // 10000 Hz
  EXPECT_EQ(tonal::pitch_set(t, "pitch_sourcerate", "1250"), 0);
  ASSERT_EQ(tonal::pitch_start(t), 0);
  EXPECT_EQ(tonal::pitch_start(reinterpret_cast<tonal::pitch_instance*>(m)), 3);
  tonal::pitch_instance* other = nullptr;
  EXPECT_EQ(tonal::pitch_instance_create(reinterpret_cast<tonal::pitch_model*>(t), &other), 3);
  // The store holds one frame: the second is lost with 4.
  const auto x = pt_tone(8000, 0.2, 150);
  EXPECT_EQ(pt_write(t, x, 2), 4);
  EXPECT_EQ(tonal::pitch_read(t, buf, 16, &got), 0);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(tonal::pitch_write(t, buf, 2, 1), 6);  // after the last block
  EXPECT_EQ(tonal::pitch_instance_destroy(t), 0);
  EXPECT_EQ(tonal::pitch_model_destroy(m), 0);
}

// A 100 Hz tone: the band holding 100 Hz is the best band on every frame, its voicing close to
// 1.0 in Q30, and the decided track stays on it; at both rates.
TEST(TonalPitch, ToneGivesItsBandAndFullVoicing) {
  PtPool pool;
  for (int rate : {16000, 8000}) {
    std::string text = kPreset16k;
    if (rate == 8000) text.replace(text.find("=625"), 4, "=1250");
    Tracker tr(pool.p, text.c_str());
    ASSERT_EQ(pt_write(tr.t, pt_tone(rate, 1.5, 100), 0), 0);
    ASSERT_GT(tr.t->analysed, 100);
    for (int i = 0; i < tr.t->analysed; ++i) {
      const auto& f = tr.frame(i);
      ASSERT_EQ(f.best_freq, 100) << rate << " frame " << i;
      int best = tonal::pitch_first_band;
      for (int j = tonal::pitch_first_band; j < tonal::pitch_band_slots; ++j)
        if (f.band_sum[j] > f.band_sum[best]) best = j;
      EXPECT_EQ(best, 6) << rate << " frame " << i;  // [94, 109) Hz
      EXPECT_GT(f.voicing, 0.97 * (1 << 30)) << rate << " frame " << i;
      EXPECT_LE(f.voicing, 1 << 30);
    }
    ASSERT_EQ(tonal::pitch_write(tr.t, nullptr, 0, 2), 0);
    for (int i = 0; i < tr.t->decided; ++i) EXPECT_EQ(tr.t->decided_freq[i % tonal::pitch_frame_ring], 100) << i;
  }
}

// Ten unvoiced frames before a voiced one restart the path: its scores are its band sums alone.
// A voiced frame after fewer unvoiced ones carries the earlier score.
TEST(TonalPitch, TenUnvoicedFramesRestartThePath) {
  PtPool pool;
  for (double gap : {0.25, 0.09}) {
    Tracker tr(pool.p, kPreset16k);
    auto x = pt_tone(16000, 0.5, 140);
    x.resize(x.size() + static_cast<size_t>(gap * 16000), 0);
    const auto tail = pt_tone(16000, 0.5, 140);
    x.insert(x.end(), tail.begin(), tail.end());
    ASSERT_EQ(pt_write(tr.t, x, 0), 0);
    int restart = -1, longest = 0;
    for (int i = 1; i < tr.t->analysed; ++i) {
      const auto& f = tr.frame(i);
      longest = std::max(longest, tr.frame(i - 1).unvoiced_run);
      if (f.voicing >= tonal::pitch_voiced_q30 && tr.frame(i - 1).unvoiced_run > 0) {
        restart = i;
        break;
      }
    }
    ASSERT_GT(restart, 0) << gap;
    const auto& f = tr.frame(restart);
    bool alone = true;
    for (int j = tonal::pitch_first_band; j < tonal::pitch_band_slots; ++j) alone = alone && f.path[j] == f.band_sum[j] / 32;
    if (gap > 0.2) {
      EXPECT_GE(longest, 10);
      EXPECT_TRUE(alone) << "the path restarts at frame " << restart;
    } else {
      EXPECT_LT(longest, 10);
      EXPECT_FALSE(alone) << "the path carries on at frame " << restart;
    }
  }
}

// Decisions come 55 frames late, smoothing 4 after, normalisation 50 after that and the deltas 4
// more: before the last block only frames with all of those behind them are out; the last block
// brings the rest. With two values a frame, the 4 of the deltas go.
TEST(TonalPitch, FramesWaitForTheirDecisionAndWindowUntilTheLastBlock) {
  PtPool pool;
  for (int dim : {4, 2}) {
    std::string text = kPreset16k;
    if (dim == 2) text = "pitch_sourcerate=625,pitch_dimsize=2,pitch_qmeancoef=22#23#,pitch_meancoef=25736#26764#";
    Tracker tr(pool.p, text.c_str());
    ASSERT_EQ(pt_write(tr.t, pt_tone(16000, 2.0, 180), 0), 0);
    const int analysed = tr.t->analysed;
    EXPECT_EQ(analysed, (32000 - 800) / 160 + 1);
    EXPECT_EQ(tr.t->decided, analysed - 55);
    EXPECT_EQ(tr.t->smoothed, analysed - 59);
    EXPECT_EQ(tr.t->normalised, analysed - 109);
    EXPECT_EQ(tonal::pitch_frames_held(tr.t), analysed - 109 - (dim == 4 ? 4 : 0)) << dim;
    ASSERT_EQ(tonal::pitch_write(tr.t, nullptr, 0, 2), 0);
    EXPECT_EQ(tonal::pitch_frames_held(tr.t), analysed) << dim;
    // A short recording: nothing at all before the last block.
    ASSERT_EQ(pt_write(tr.t, pt_tone(16000, 1.0, 180), 0), 0);
    EXPECT_EQ(tonal::pitch_frames_held(tr.t), 0);
    ASSERT_EQ(tonal::pitch_write(tr.t, nullptr, 0, 2), 0);
    EXPECT_EQ(tonal::pitch_frames_held(tr.t), (16000 - 800) / 160 + 1);
  }
}

// A steady voiced tone is its own mean: the normalised pitch is (1 - 0.8) x 50 / 16 in Q22 and
// comes out scaled by the first multiplier and shift; deltas 0; voicing (1.0 >> 8) x 80 scaled by
// the last. Fixed model 0 delivers nothing.
TEST(TonalPitch, SteadyToneComesOutAtItsScaledLevels) {
  PtPool pool;
  Tracker tr(pool.p, kPreset16k);
  ASSERT_EQ(pt_write(tr.t, pt_tone(16000, 1.2, 150), 2), 0);
  const auto out = tr.read_all();
  ASSERT_EQ(out.size(), static_cast<size_t>(tr.t->analysed) * 4);
  const int64_t p = ((4194304 - 3355443) >> 4) * 50;
  const int want_pitch = static_cast<int>(((25736 * p / 32768) >> 10) >> 1);
  EXPECT_EQ(want_pitch, 1005);
  for (int i = 0; i < tr.t->analysed; ++i) {
    EXPECT_NEAR(out[static_cast<size_t>(i) * 4], want_pitch, 1) << i;
    EXPECT_NEAR(out[static_cast<size_t>(i) * 4 + 1], 0, 1) << i;
    EXPECT_NEAR(out[static_cast<size_t>(i) * 4 + 2], 0, 1) << i;
    const double v = static_cast<double>(tr.t->norm_voicing[i]);
    EXPECT_NEAR(out[static_cast<size_t>(i) * 4 + 3], (26764 * v / 32768) / 32768 / 2, 1) << i;
    EXPECT_GT(v, 0.97 * 80 * (1 << 22)) << i;
  }
  // The deltas' multipliers take their regression factors, halved into 15 bits.
  EXPECT_EQ(tr.t->out_multipliers[1], 18215LL * 61400 / 16384 / 4);
  EXPECT_EQ(tr.t->out_shifts[1], 22);
  EXPECT_EQ(tr.t->out_multipliers[2], 17123LL * 57600 / 4096 / 8);
  EXPECT_EQ(tr.t->out_shifts[2], 24);

  ASSERT_EQ(tonal::pitch_set(tr.t, "pitch_fixedmodel", "0"), 0);
  ASSERT_EQ(pt_write(tr.t, pt_tone(16000, 0.5, 150), 2), 0);
  int16_t buf[8];
  int32_t got = -1;
  EXPECT_EQ(tonal::pitch_read(tr.t, buf, 16, &got), 0);
  EXPECT_EQ(got, -1);
}

// The front end with "fsp": each cepstral frame with the tracker's frame of the same index, read
// only as far as both have frames; a set key rebuilds the tracker from the preset made again.
TEST(TonalPitch, FrontEndAppendsTheTrackersValues) {
  PtPool pool;
  tonal::frontend_model* m = nullptr;
  ASSERT_EQ(tonal::frontend_model_create(pool.p, nullptr,
                                         "ftr_sourcerate = 625,ftr_lohifreq = 0~8000,ftr_windowsize = 25,ftr_usepitch = fsp,"
                                         "ftr_pitchsize = 4,ftr_dimsize = 39,ftr_qmeancoef = 15#",
                                         &m),
            0);
  ASSERT_NE(m->pitch, nullptr);
  tonal::frontend_instance* f = nullptr;
  ASSERT_EQ(tonal::frontend_instance_create(m, &f), 0);
  ASSERT_EQ(tonal::frontend_start(f), 0);
  const auto x = pt_tone(16000, 1.5, 150);
  ASSERT_EQ(tonal::frontend_write(f, x.data(), static_cast<int32_t>(x.size() * 2), 0), 0);
  std::vector<int16_t> out(200 * 43);
  int32_t got = 0;
  const int pitch_frames = (24000 - 800) / 160 + 1;  // the tracker's 50 ms window gives fewer frames
  ASSERT_EQ(tonal::frontend_read(f, out.data(), static_cast<int32_t>(out.size() * 2), &got), 0);
  EXPECT_EQ(got, (pitch_frames - 113) * 43 * 2);  // as far as the tracker has frames out
  int32_t rest = 0;
  ASSERT_EQ(tonal::frontend_write(f, nullptr, 0, 2), 0);
  ASSERT_EQ(tonal::frontend_read(f, out.data() + got / 2, static_cast<int32_t>(out.size() * 2) - got, &rest), 0);
  ASSERT_EQ(got + rest, pitch_frames * 43 * 2);
  for (int i = 0; i < pitch_frames; ++i) EXPECT_NEAR(out[static_cast<size_t>(i) * 43 + 39], 1005, 1) << i;
  // A key set on the started instance reaches the tracker through its preset.
  ASSERT_EQ(tonal::frontend_set(f, "ftr_cacheframe", "5"), 0);
  EXPECT_EQ(f->pitch->cfg.cache_frames, 5);
  EXPECT_TRUE(f->pitch->started);
  EXPECT_EQ(tonal::frontend_instance_destroy(f), 0);
  EXPECT_EQ(tonal::frontend_model_destroy(m), 0);

  // A model without a tracker refuses a pitch type set on its instance.
  ASSERT_EQ(tonal::frontend_model_create(pool.p, nullptr, nullptr, &m), 0);
  ASSERT_EQ(tonal::frontend_instance_create(m, &f), 0);
  EXPECT_EQ(tonal::frontend_set(f, "ftr_usepitch", "fsp"), 3);
  EXPECT_EQ(f->cfg.pitch_type, 0);
  tonal::frontend_instance_destroy(f);
  tonal::frontend_model_destroy(m);
}

}  // namespace tonal_pitch_test
