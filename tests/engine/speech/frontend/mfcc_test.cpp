// The MFCC front end against the independent double-precision reference, and its edge cases.
#include "engine/speech/frontend/mfcc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/res/lexical/data_res.h"
#include "tests/engine/speech/frontend/testutil/mfcc_reference.h"
#include "tests/engine/speech/frontend/testutil/noise_resource.h"
#include "tests/engine/speech/frontend/testutil/run_mfcc.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

using speech_test::shipped_cfg;

struct named_signal {
  std::string name;
  std::vector<std::int16_t> samples;
};

std::vector<named_signal> signals() {
  std::vector<named_signal> v;
  v.push_back({"tone 100 Hz", speech_test::tone(100, 0.5)});
  v.push_back({"tone 1000 Hz", speech_test::tone(1000, 0.5)});
  v.push_back({"tone 4000 Hz", speech_test::tone(4000, 0.5)});
  v.push_back({"chirp 100-7000 Hz", speech_test::chirp(100, 7000, 1.0)});
  v.push_back({"white noise", speech_test::white_noise(0.5, 2000.0, 7)});
  for (const char* f : {"en-us_hello_r150.wav", "en-gb_weather_r210.wav"}) {
    // EXPECT is used because ASSERT cannot leave a function that returns a value. A fixture that
    // could not be read is still added; the comparison later stops on its empty reference.
    auto s = speech_test::read_wav(speech_test::fixture_path(f));
    EXPECT_FALSE(s.empty()) << f;
    v.push_back({f, std::move(s)});
  }
  return v;
}

struct named_cfg {
  std::string name;
  mfcc_cfg cfg;
};

std::vector<named_cfg> configs() {
  std::vector<named_cfg> v;
  v.push_back({"shipped", shipped_cfg()});
  v.push_back({"record initial", mfcc_cfg{}});
  // Each variant starts from the shipped settings and changes one field, so a mismatch points at
  // that field.
  mfcc_cfg warp = shipped_cfg();
  warp.WARPFREQ = 0.9f;
  v.push_back({"warp 0.9", warp});
  mfcc_cfg mag = shipped_cfg();
  mag.USEPOWER = false;
  v.push_back({"magnitude", mag});
  mfcc_cfg same = shipped_cfg();
  same.NUMCHANS = 40;
  v.push_back({"40 channels in both banks", same});
  return v;
}

// Every value within 1e-3; the C0 static within 1e-5 relative.
void expect_close(const std::vector<std::vector<float>>& got, const std::vector<std::vector<double>>& want, int c0,
                  const std::string& what) {
  // The sizes are asserted first, so the loops below never index past either side. An ASSERT
  // leaves only this helper.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t t = 0; t < got.size(); ++t) {
    ASSERT_EQ(got[t].size(), want[t].size()) << what;
    for (std::size_t q = 0; q < got[t].size(); ++q) {
      const double g = got[t][q], w = want[t][q];
      // C0 is held to a relative bound, with 1 as the least scale: a value of 200 may be off by
      // 0.002, one near 0 by 0.00001. Passing -1 for c0 matches no index, which is how the filter
      // bank is compared without such a value.
      if (static_cast<int>(q) == c0) {
        ASSERT_LE(std::fabs(g - w), 1e-5 * std::fmax(1.0, std::fabs(w))) << what << " frame " << t << " C0";
      } else {
        ASSERT_LE(std::fabs(g - w), 1e-3) << what << " frame " << t << " value " << q;
      }
    }
  }
}

TEST(MfccReference, EveryValueOfEverySignalUnderEverySettingMatchesTheReference) {
  const auto sigs = signals();
  for (const auto& c : configs()) {
    for (const auto& s : sigs) {
      const std::string what = c.name + " / " + s.name;
      const auto got = speech_test::run_mfcc(c.cfg, s.samples);
      const auto want = speech_test::reference_mfcc(s.samples, c.cfg);
      // Two empty results would compare as equal, so the reference has to hold at least one frame
      // before the comparison means anything.
      ASSERT_FALSE(want.mfcc.empty()) << what;
      expect_close(got.mfcc.frames, want.mfcc, c.cfg.NUMCEPS, what + " mfcc");
      expect_close(got.ftbk.frames, want.ftbk, -1, what + " filter bank");
    }
  }
}

TEST(MfccSizes, WindowFftAndResolutionFollowTheWindowSize) {
  mfcc_ns::mfcc m;
  mfcc_cfg c;
  ASSERT_EQ(m.init(&c), 0);
  EXPECT_EQ(m.frame_samples(), 400);
  EXPECT_EQ(m.signal().window_samples(), 400);
  EXPECT_EQ(m.signal().fft_size(), 512);
  // One bin is 16000 / 512 = 31.25 Hz.
  EXPECT_FLOAT_EQ(m.signal().fres(), 31.25f);
  m.fini();

  // At 16 kHz a sample is 625 of the window's units: 255000 / 625 = 408. The frame length follows
  // the setting while the FFT input stays at 400. The same object is initialised again after fini.
  c.WINDOWSIZE = 255000.0f;  // 408 samples per frame, of which the first 400 enter the FFT
  ASSERT_EQ(m.init(&c), 0);
  EXPECT_EQ(m.frame_samples(), 408);
  EXPECT_EQ(m.signal().window_samples(), 400);
  EXPECT_EQ(m.signal().fft_size(), 512);
  const auto s = speech_test::chirp(300, 3000, 0.3);
  const auto got = speech_test::run_mfcc(c, s);
  expect_close(got.mfcc.frames, speech_test::reference_mfcc(s, c).mfcc, c.NUMCEPS, "408-sample frames");
  m.fini();
}

TEST(MfccSizes, BandEdgesGiveTheBinRange) {
  struct row {
    float lo, hi;
    int klo, khi;
  };
  // In bins of 31.25 Hz, 50 Hz lies at 1.6 and gives 2, and 130 Hz at 4.16 gives 4. The upper edge
  // ends two below the nearest bin: 6000 Hz is bin 192 and gives 190, 6800 Hz lies at 217.6 and
  // gives 216. -1 stands for no limit, 0 or half the sample rate.
  for (const row& r : {row{50.0f, 6000.0f, 2, 190}, row{-1.0f, -1.0f, 0, 254}, row{130.0f, 6800.0f, 4, 216}}) {
    mfcc_ns::mfcc m;
    mfcc_cfg c;
    c.LOFREQ = r.lo;
    c.HIFREQ = r.hi;
    ASSERT_EQ(m.init(&c), 0);
    EXPECT_EQ(m.signal().klo(), r.klo) << r.lo;
    EXPECT_EQ(m.signal().khi(), r.khi) << r.hi;
    const double* cen = m.signal().centres(true);
    // The centres are in mel, 1127 ln(1 + f / 700). The table holds NUMCHANS + 2 entries, since
    // the two band edges stand before and after the channels.
    EXPECT_NEAR(cen[0], r.lo < 0 ? 0.0 : 1127.0 * std::log(1 + r.lo / 700.0), 1e-9);
    EXPECT_NEAR(cen[c.NUMCHANS + 1], 1127.0 * std::log(1 + (r.hi < 0 ? 8000.0 : r.hi) / 700.0), 1e-6);
    m.fini();
  }
}

TEST(MfccSizes, WarpMovesInnerCentresAndKeepsTheEdges) {
  mfcc_cfg c = shipped_cfg();
  mfcc_ns::mfcc plain, warped;
  ASSERT_EQ(plain.init(&c), 0);
  c.WARPFREQ = 0.9f;
  ASSERT_EQ(warped.init(&c), 0);
  const double* a = plain.signal().centres(true);
  const double* b = warped.signal().centres(true);
  EXPECT_DOUBLE_EQ(a[0], b[0]);
  // Entries 0 and 26 are the band edges, which warping must leave in place. Entry 13 in the middle
  // has to move by more than 1 mel, or the warp did nothing.
  EXPECT_NEAR(a[26], b[26], 1e-9);
  EXPECT_GT(std::fabs(a[13] - b[13]), 1.0);
  for (int i = 1; i < 26; ++i) EXPECT_NEAR(a[i] - a[i - 1], a[1] - a[0], 1e-9);  // equal spacing unwarped
  plain.fini();
  warped.fini();
}

TEST(MfccFrames, AZeroFrameWithoutZeroReplacementGivesZeroCepstra) {
  mfcc_cfg c = shipped_cfg();
  c.PROCZEROSIL = false;
  // One window of 400 samples and four shifts of 160 give five frames.
  const std::vector<std::int16_t> zeros(400 + 160 * 4, 0);
  const auto got = speech_test::run_mfcc(c, zeros);
  ASSERT_EQ(got.mfcc.frames.size(), 5u);
  for (const auto& f : got.mfcc.frames)
    for (float v : f) EXPECT_EQ(v, 0.0f);
  for (const auto& f : got.ftbk.frames)
    for (float v : f) EXPECT_EQ(v, 0.0f);

  c.PROCZEROSIL = true;  // zeros become +1, -1, ...: not silent any more
  const auto replaced = speech_test::run_mfcc(c, zeros);
  expect_close(replaced.mfcc.frames, speech_test::reference_mfcc(zeros, c).mfcc, c.NUMCEPS, "zero replacement");
  // Value 12 is C0, which follows the twelve cepstra.
  EXPECT_NE(replaced.mfcc.frames[0][12], 0.0f);
}

TEST(MfccNoise, NoisePositionRunsOnAcrossFramesAndRecordings) {
  std::vector<std::int16_t> noise(600);
  // The sum is unsigned, so a remainder below 1000 wraps around, and the cast to 16 bits brings
  // back the negative value: i = 0 gives -1000. The samples span -1000 to 1000.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::int16_t>((i * 7919) % 2001 - 1000);
  sres::binary_data_res res;
  ASSERT_EQ(speech_test::load_noise(&res, noise), 0);
  // The finder reads this shared pointer, and res is local to the test. It must be set before
  // init, which looks the noise up, and cleared again at the end so that no later test follows it
  // to a dead object.
  speech_test::current_noise() = &res;

  mfcc_cfg c = shipped_cfg();
  c.ADDNOISE = true;
  mfcc_ns::mfcc m;
  m.set_noise_finder(&speech_test::find_noise);
  ASSERT_EQ(m.init(&c), 0);
  speech_test::collected got;
  got.width = 39;
  m.set_mfcc_frame_callback(&speech_test::collected::take, &got);
  const std::vector<std::int16_t> zeros(400, 0);
  m.start_input();
  // Each frame takes 400 noise samples: 0 to 400, then 800 - 600 = 200, then 200 + 400 = 600,
  // which wraps to 0.
  m.input_data(zeros.data(), 4.0f);
  EXPECT_EQ(m.noise_position(), 400u);
  m.input_data(zeros.data(), 4.0f);
  EXPECT_EQ(m.noise_position(), 200u);  // wrapped at 600 samples
  m.end_input();
  m.start_input();  // a new recording does not rewind the noise
  m.input_data(zeros.data(), 4.0f);
  EXPECT_EQ(m.noise_position(), 0u);
  m.input_data(zeros.data(), -1.0f);  // no noise: zero replacement instead; the position stays
  EXPECT_EQ(m.noise_position(), 0u);
  m.end_input();
  ASSERT_EQ(got.frames.size(), 4u);
  // Noise instead of zero replacement: the noisy frames differ from the replaced one.
  EXPECT_NE(got.frames[0][12], got.frames[3][12]);
  // The same noise samples give the same frame: frame 0 used samples 0-399 of the noise, and so
  // does a fresh front end.
  mfcc_ns::mfcc fresh;
  fresh.set_noise_finder(&speech_test::find_noise);
  ASSERT_EQ(fresh.init(&c), 0);
  speech_test::collected again;
  again.width = 39;
  fresh.set_mfcc_frame_callback(&speech_test::collected::take, &again);
  fresh.start_input();
  fresh.input_data(zeros.data(), 4.0f);
  fresh.end_input();
  ASSERT_EQ(again.frames.size(), 1u);
  // Equality is exact and not within a bound, because the same samples go through the same
  // arithmetic.
  EXPECT_EQ(again.frames[0][12], got.frames[0][12]);
  fresh.fini();
  m.fini();
  speech_test::current_noise() = nullptr;
}

// The lookup can fail in three ways, all answered with 1294: no finder set, a finder without a
// resource, and a resource that is too short.
TEST(MfccNoise, MissingOrTooShortNoiseFailsInit) {
  mfcc_cfg c = shipped_cfg();
  c.ADDNOISE = true;
  mfcc_ns::mfcc m;
  EXPECT_EQ(m.init(&c), 1294);  // no finder, no resource
  m.set_noise_finder(&speech_test::find_noise);
  speech_test::current_noise() = nullptr;
  EXPECT_EQ(m.init(&c), 1294);
  sres::binary_data_res res;
  ASSERT_EQ(speech_test::load_noise(&res, {5}), 0);
  speech_test::current_noise() = &res;
  EXPECT_EQ(m.init(&c), 1294);  // a single sample would wrap the position at 0
  speech_test::current_noise() = nullptr;
  m.fini();
}

TEST(MfccParams, InvalidCodesAndSettingsAnswer6AndChangeNothing) {
  struct bad {
    const char* what;
    void (*edit)(mfcc_cfg*);
  };
  for (const bad& b : {bad{"delta window 0", [](mfcc_cfg* c) { c->DELTAWINDOW = 0; }},
                       bad{"acceleration window 0", [](mfcc_cfg* c) { c->ACCELERATEWINDOW = 0; }},
                       bad{"filter-bank delta window 0", [](mfcc_cfg* c) { c->FTBKDELTAWINDOW = 0; }},
                       bad{"filter-bank acceleration window -1", [](mfcc_cfg* c) { c->FTBKACCELERATEWINDOW = -1; }},
                       bad{"filter-bank width above its bank", [](mfcc_cfg* c) { c->FTBKNUMCEPS = 40; }},
                       bad{"window under two samples", [](mfcc_cfg* c) { c->WINDOWSIZE = 600.0f; }}}) {
    // Each row edits a fresh copy of the shipped settings, so only one field is wrong at a time.
    // fini is also called after the refused init, which it has to bear.
    mfcc_cfg c = shipped_cfg();
    b.edit(&c);
    mfcc_ns::mfcc m;
    EXPECT_EQ(m.init(&c), 6) << b.what;
    m.fini();
  }

  mfcc_ns::mfcc m;
  mfcc_cfg c = shipped_cfg();
  ASSERT_EQ(m.init(&c), 0);
  int v = 0;
  // Unknown codes are refused both when set and when read, below the range as well as above it.
  for (int code : {18, 24, 99, -1}) {
    EXPECT_EQ(m.set_param(code, 1), 6) << code;
    EXPECT_EQ(m.get_param(code, &v), 6) << code;
  }
  struct too_big {
    int code, value, read_back;
  };
  // A value out of range is refused before it is stored: code 3 still reads 12 after 20 was tried.
  for (const too_big& t : {too_big{3, 20, 12}, too_big{4, 30, 25}, too_big{0, 5, 2}, too_big{1, 0, 2}}) {
    EXPECT_EQ(m.set_param(t.code, t.value), 6) << t.code;
    ASSERT_EQ(m.get_param(t.code, &v), 0);
    EXPECT_EQ(v, t.read_back) << t.code;
  }
  // The signal processor refuses a sample rate whose FFT would outgrow its tables.
  mfcc_ns::CSignalProcess sp;
  ASSERT_EQ(sp.init(&c), 0);
  // A 25 ms window is 800 samples at 32 kHz, which would need an FFT of 1024. At 8 kHz it is 200
  // samples, and the FFT drops to 256. This class answers true or false, not 0 or 6, and refuses
  // code 3, which the front end itself accepts.
  EXPECT_FALSE(sp.set_param(17, 32000));
  EXPECT_TRUE(sp.set_param(17, 8000));
  EXPECT_EQ(sp.fft_size(), 256);
  EXPECT_FALSE(sp.set_param(3, 1));
  m.fini();
}

TEST(MfccParams, CodesSetAndReadBack) {
  mfcc_ns::mfcc m;
  mfcc_cfg c = shipped_cfg();
  ASSERT_EQ(m.init(&c), 0);
  // Float fields keep value / 100 as a float and read back x 100 truncated: 0.95f reads 94.
  struct rt {
    int code, value, read;
  };
  // Flags keep only on or off, so code 9 set to 5 reads back 1. Code that compares a setting with
  // what it wrote must allow for this and for the truncation: 12345 reads 12344.
  for (const rt& r : {rt{0, 1, 1}, rt{2, 20, 20}, rt{3, 10, 10}, rt{4, 20, 20}, rt{5, 700, 700}, rt{7, 0, 0},
                      rt{9, 5, 1}, rt{10, 700000, 700000}, rt{11, 10000, 10000}, rt{12, 12345, 12344},
                      rt{13, 95, 94}, rt{14, 90, 89}, rt{17, 25500000, 25500000}, rt{19, 8000, 8000},
                      rt{20, 8, 8}, rt{21, 3, 3}, rt{23, 42, 42}}) {
    EXPECT_EQ(m.set_param(r.code, r.value), 0) << r.code;
    int v = -1;
    EXPECT_EQ(m.get_param(r.code, &v), 0) << r.code;
    EXPECT_EQ(v, r.read) << r.code;
  }
  // Code 10 was given 700000, a hundred times the frequency in Hz.
  EXPECT_FLOAT_EQ(m.cfg().HIFREQ, 7000.0f);
  // The window was set to 255000 above, which gave 408 samples through init in the sizes test. Set
  // by code it leaves the frame length alone.
  EXPECT_EQ(m.frame_samples(), 400);  // the window size code does not recompute N
  int bytes = 0;
  m.get_param(22, &bytes);
  EXPECT_EQ(bytes, 400);  // window bytes follow bits per sample: 400 x 8 / 8
  m.fini();
}

}  // namespace
