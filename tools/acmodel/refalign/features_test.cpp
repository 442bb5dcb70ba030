// refalign's audio input: the WAVE reader's accepted and refused files, and the engine features
// of a recording (frame count, mean taken off the statics, deltas and accelerations recomputed
// from the normalised statics, the 60 s limit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/acmodel/refalign/features.h"

namespace {

namespace fs = std::filesystem;

// Low byte first, as RIFF wants, whatever the byte order of the host.
void put16(std::string& b, unsigned v) {
  b += static_cast<char>(v & 0xff);
  b += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// The defaults describe a file that the reader accepts, so each case changes one field and a
// refusal can be put down to that field alone.
struct WavSpec {
  unsigned format = 1, channels = 1, bits = 16;
  std::uint32_t rate = 16000;
  bool extra_chunk = false;  // an odd-sized chunk before "fmt " (padded to even)
  bool with_data = true;
  int samples = 3;
  std::uint32_t claimed_extra = 0;  // data size claimed beyond what the file holds
};

std::string wav_bytes(const WavSpec& s) {
  std::string body = "WAVE";
  if (s.extra_chunk) {
    body += "LIST";
    put32(body, 3);
    // The size says 3 but four bytes are written, the last being the pad. A reader that ignored
    // the padding would look for the next chunk one byte early and miss "fmt ".
    body += std::string("abc") + '\0';
  }
  body += "fmt ";
  put32(body, 16);
  put16(body, s.format);
  put16(body, s.channels);
  put32(body, s.rate);
  put32(body, s.rate * s.channels * s.bits / 8);
  put16(body, s.channels * s.bits / 8);
  put16(body, s.bits);
  if (s.with_data) {
    body += "data";
    // With 3 samples and 4000 claimed extra, the header says 4006 bytes while 6 follow.
    put32(body, static_cast<std::uint32_t>(s.samples * 2) + s.claimed_extra);
    // The default three samples are -1000, 0 and 1000, so a reader that mishandles the sign or the
    // byte order shows up.
    for (int i = 0; i < s.samples; ++i) put16(body, static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 1000 - 1000)));
  }
  std::string out = "RIFF";
  // The RIFF size counts everything after itself, beginning with "WAVE".
  put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

fs::path write_temp(const std::string& name, const std::string& bytes) {
  // The process id keeps test runs going on at the same time from overwriting each other's files.
  const fs::path p = fs::temp_directory_path() / ("refalign_features_" + std::to_string(::getpid()) + "_" + name);
  // The stream is a temporary, so it is closed at the end of the statement and the file is
  // complete before the path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

TEST(ReadWav, AcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::size_t samples;
    // A part of the expected message, enough to tell which check refused the file.
    const char* error;
  };
  WavSpec stereo, rate8k, bits8, alaw, nodata, extra, truncated;
  stereo.channels = 2;
  rate8k.rate = 8000;
  bits8.bits = 8;
  alaw.format = 6;
  nodata.with_data = false;
  extra.extra_chunk = true;
  truncated.claimed_extra = 4000;  // a header that claims more than the file holds: what is there
  const Case cases[] = {
      {"plain", wav_bytes({}), true, 3, ""},
      {"after an odd chunk", wav_bytes(extra), true, 3, ""},
      {"truncated", wav_bytes(truncated), true, 3, ""},
      {"stereo", wav_bytes(stereo), false, 0, "16 kHz"},
      {"8 kHz", wav_bytes(rate8k), false, 0, "16 kHz"},
      {"8-bit", wav_bytes(bits8), false, 0, "16 kHz"},
      {"a-law", wav_bytes(alaw), false, 0, "16 kHz"},
      {"no data chunk", wav_bytes(nodata), false, 0, "no format or data"},
      {"not RIFF", std::string("RIFX") + wav_bytes({}).substr(4), false, 0, "not a RIFF"},
      {"empty", std::string(), false, 0, "not a RIFF"},
  };
  for (const auto& c : cases) {
    const fs::path p = write_temp("case.wav", c.bytes);
    std::vector<std::int16_t> samples;
    std::string error;
    EXPECT_EQ(refalign::read_wav16k(p.string(), &samples, &error), c.ok) << c.name;
    if (c.ok) {
      // Fatal on a mismatch, because the lines below index up to samples[2].
      ASSERT_EQ(samples.size(), c.samples) << c.name;
      EXPECT_EQ(samples[0], -1000) << c.name;
      EXPECT_EQ(samples[2], 1000) << c.name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    fs::remove(p);
  }
  std::vector<std::int16_t> samples;
  std::string error;
  // A path that cannot be opened must fail as well, not only bad contents.
  EXPECT_FALSE(refalign::read_wav16k("/nonexistent/x.wav", &samples, &error));
}

// A second of a gliding tone with noise under it.
std::vector<std::int16_t> tone(std::size_t n) {
  // A fixed seed gives the same noise on each run.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 200.0);
  std::vector<std::int16_t> x(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The frequency glides from 300 Hz towards 2300 Hz. Adding up phase steps, rather than
    // computing the sine from i directly, keeps the wave continuous while the frequency changes.
    phase += 2 * M_PI * (300.0 + 2000.0 * static_cast<double>(i) / static_cast<double>(n)) / 16000.0;
    x[i] = static_cast<std::int16_t>(std::lround(6000.0 * std::sin(phase) + noise(rng)));
  }
  return x;
}

TEST(EngineFeatures, NormalisedFramesWithRecomputedDynamics) {
  refalign::Frames f;
  std::string error;
  ASSERT_TRUE(refalign::engine_features(tone(16000), &f, &error)) << error;
  // 15600 / 160 is 97 in whole numbers, so 98 frames are expected.
  ASSERT_EQ(f.size(), (16000u - 400u) / 160u + 1u);
  for (int d = 0; d < 13; ++d) {
    // The spread is needed beside the mean: frames of nothing but zeros would also have a mean of
    // 0.
    double mean = 0, spread = 0;
    for (const auto& fr : f) mean += fr[d];
    for (const auto& fr : f) spread += std::fabs(fr[d]);
    EXPECT_NEAR(mean / f.size(), 0.0, 1e-3) << d;
    EXPECT_GT(spread / f.size(), 1e-3) << d;  // the tone moves every coefficient
  }
  // The dynamics are those of the normalised statics (the offline normaliser's regressions).
  refalign::Frames statics;
  for (const auto& fr : f) statics.emplace_back(fr.begin(), fr.begin() + 13);
  // with_dynamics takes the mean off again, but it is already close to 0 here, so the statics
  // hardly move and the comparison tests the two sets of regressions against each other.
  const refalign::Frames again = refalign::with_dynamics(statics);
  for (std::size_t t = 0; t < f.size(); ++t)
    for (int d = 0; d < 39; ++d) ASSERT_NEAR(again[t][d], f[t][d], 1e-3) << t << " " << d;
}

TEST(EngineFeatures, ShortAndLongRecordings) {
  // Starts with one frame in it, so the check for empty shows that old contents are cleared.
  refalign::Frames f{{1.0f}};
  std::string error;
  // One sample short of the 400-sample window: success with no frames. At 400 samples exactly one
  // window fits.
  EXPECT_TRUE(refalign::engine_features(std::vector<std::int16_t>(399, 100), &f, &error));
  EXPECT_TRUE(f.empty());
  ASSERT_TRUE(refalign::engine_features(std::vector<std::int16_t>(400, 100), &f, &error));
  EXPECT_EQ(f.size(), 1u);
  // Past the feature buffer's 60 s: refused rather than cut short.
  EXPECT_FALSE(refalign::engine_features(std::vector<std::int16_t>(60 * 16000 + 800, 100), &f, &error));
  // 960800 samples would make 960400 / 160 + 1 = 6003 frames, over the limit of 6000.
  EXPECT_NE(error.find("60 s"), std::string::npos);
}

TEST(EngineFeatures, RawFramesRoundTrip) {
  const refalign::Frames f = {std::vector<float>(39, 0.5f), std::vector<float>(39, -2.25f)};
  const fs::path p = fs::temp_directory_path() / ("refalign_features_" + std::to_string(::getpid()) + ".f39");
  std::string error;
  ASSERT_TRUE(refalign::write_raw_frames(p.string(), f, &error)) << error;
  refalign::Frames back;
  ASSERT_TRUE(refalign::read_raw_frames(p.string(), &back, &error)) << error;
  // Exact equality is right here, since the floats' bytes are written and read back without
  // conversion.
  EXPECT_EQ(back, f);
  fs::remove(p);
  // Rows with only the 13 statics are refused, because the file format has no field for the row
  // length.
  EXPECT_FALSE(refalign::write_raw_frames(p.string(), {std::vector<float>(13)}, &error));
}

}  // namespace
