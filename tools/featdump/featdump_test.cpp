// featdump: the WAV files it takes and the frames it writes, which are those the offline MFCC
// sub-module publishes as NODE_WORKED_MFCC after its first pass.
#include "tools/featdump/featdump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/speech/submodules/mfcc_off_cmn.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace {

std::string le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }

// Builds a WAV image with a 3-byte LIST chunk and its pad byte between fmt and data, so a reader
// that ignores padding would miss the data chunk. data_size is written as given and may differ
// from the real length of data.
std::string wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                const std::string& data, std::uint32_t data_size) {
  const std::string fmt = le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                          le16(static_cast<std::uint16_t>(channels * bits / 8)) + le16(bits);
  return "RIFF" + le32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " + le32(16) + fmt +
         "LIST" + le32(3) + "abc" + std::string(1, '\0') + "data" + le32(data_size) + data;
}

TEST(FeatDump, ReadsPcmMono16k) {
  // Three samples in 6 bytes: 1, -1 (65535 as a signed 16-bit value) and 32767.
  const std::string pcm = le16(1) + le16(65535) + le16(0x7fff);
  struct row {
    const char* what;
    std::string bytes;
    bool ok;
    std::size_t samples;
  };
  const row rows[] = {
      {"plain, with a padded odd chunk before the data", wav(1, 1, 16000, 16, pcm, 6), true, 3},
      {"data size past the end", wav(1, 1, 16000, 16, pcm, 1000), true, 3},
      {"stereo", wav(1, 2, 16000, 16, pcm, 6), false, 0},
      {"8 kHz", wav(1, 1, 8000, 16, pcm, 6), false, 0},
      {"float", wav(3, 1, 16000, 32, pcm, 6), false, 0},
      {"not RIFF", "RIFX" + wav(1, 1, 16000, 16, pcm, 6).substr(4), false, 0},
      {"cut in the header", wav(1, 1, 16000, 16, pcm, 6).substr(0, 30), false, 0},
      {"empty", "", false, 0},
  };
  // A refused file must leave the sample vector empty and give a reason; an accepted one must
  // leave the error empty. The row cut to 30 bytes fails because its fmt chunk claims 16 bytes and
  // only 10 follow the chunk head.
  for (const row& r : rows) {
    std::vector<std::int16_t> s;
    std::string error;
    EXPECT_EQ(featdump::read_wav(r.bytes, &s, &error), r.ok) << r.what;
    EXPECT_EQ(s.size(), r.samples) << r.what;
    EXPECT_EQ(error.empty(), r.ok) << r.what;
  }
}

// Runs the same samples through the engine's sub-module and through featdump, and compares the
// floats exactly, so a change to windowing, settings or mean handling on one side alone shows up
// here.
TEST(FeatDump, TheFramesOfTheOfflineSubmodule) {
  speech_test::mfcc_world m;
  // Both settings are changed before load_cfg, so that the loaded configuration holds them.
  m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "false");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "false");
  ASSERT_EQ(m.load_cfg(), 0);
  const auto samples = speech_test::burst(8000, 20000, 6000);
  speechproc::mfcc_off_cmn s;
  s.set_submod_data(&m.data);
  ASSERT_EQ(s.init(), 0);
  ASSERT_EQ(s.ready(), 0);
  m.write_audio(samples);
  ASSERT_EQ(s.first_run(0), 0);
  ASSERT_EQ(s.final_run(0), 0);
  std::vector<float> frames;
  std::string error;
  ASSERT_TRUE(featdump::worked_frames(m.cfg.mfcc, samples, &frames, &error)) << error;
  EXPECT_EQ(frames, m.frames("NODE_WORKED_MFCC"));
  // The count is worked out in bytes: 800 bytes are a 400-sample window and 320 bytes a 160-sample
  // step. For 560 samples that is (1120 - 800) / 320 + 1 = 2 frames of 39 values.
  EXPECT_EQ(frames.size(), ((samples.size() * 2 - 800) / 320 + 1) * 39);
  // The dump: the 12-byte head (big-endian count of values), then the values big-endian.
  const std::string dump = featdump::dump_bytes(frames);
  ASSERT_EQ(dump.size(), 12 + frames.size() * 4);
  const auto count = static_cast<std::uint32_t>(static_cast<unsigned char>(dump[0])) << 24 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(dump[1])) << 16 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(dump[2])) << 8 |
                     static_cast<unsigned char>(dump[3]);
  EXPECT_EQ(count, frames.size());

  // The raw statics the initial means are fitted on: the sub-module's raw MFCC (13 static values
  // of each frame) and raw filter banks (40), frame for frame.
  std::vector<float> raw;
  ASSERT_TRUE(featdump::raw_statics(m.cfg.mfcc, samples, &raw, &error)) << error;
  const std::vector<float> mfcc = m.frames("NODE_ORI_MFCC"), ftbk = m.frames("NODE_ORI_FTBK");
  // The sub-module stores 39 MFCC values and 120 filter-bank values a frame, and the statics come
  // first in each. The raw dump keeps only 13 and 40 of them, hence the different strides of 39,
  // 120 and 53 below.
  const std::size_t n = mfcc.size() / 39;
  ASSERT_EQ(raw.size(), n * 53);
  ASSERT_EQ(ftbk.size(), n * 120);
  for (std::size_t f = 0; f < n; ++f) {
    EXPECT_TRUE(std::equal(mfcc.begin() + f * 39, mfcc.begin() + f * 39 + 13, raw.begin() + f * 53)) << f;
    EXPECT_TRUE(std::equal(ftbk.begin() + f * 120, ftbk.begin() + f * 120 + 40, raw.begin() + f * 53 + 13)) << f;
  }
}

}  // namespace
