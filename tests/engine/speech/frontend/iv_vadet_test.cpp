// The voxgate binding and detector: the configuration text, the block statuses, the frame states
// turned into segments and the drained speech audio, over the scripted library of
// tools/fake_voxgate; a missing library or entry point; and the shipped library with its shipped
// configuration on the speech fixtures.
#include "engine/speech/frontend/iv_vadet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/bindings/voxgate_iv_lib.h"
#include "tests/engine/speech/frontend/testutil/fake_voxgate.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

using speech_test::fake_voxgate;
using segments = std::vector<std::pair<int, int>>;

// Audio of n 10 ms frames: a ramp, so every frame's bytes differ.
std::vector<std::int16_t> frames_of(int n, int from = 0) {
  // A 10 ms frame is 160 samples. The ramp runs from -1500 to 1499, and from carries it on across
  // blocks: a block starting at frame 2 begins at 320 - 1500 = -1180.
  std::vector<std::int16_t> s(static_cast<std::size_t>(n) * 160);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((from * 160 + static_cast<int>(i)) % 3000 - 1500);
  return s;
}

// process takes bytes, so the sample count is doubled: two frames are 640 bytes. Which frames
// count as speech is decided by the script, not by this audio; from only keeps the ramp
// continuous.
int feed(vad_ns::iv_vadet& d, int frames, bool last, int from = 0) {
  const auto s = frames_of(frames, from);
  return d.process(s.data(), static_cast<std::uint32_t>(s.size() * 2), last);
}

TEST(VoxgateBinding, ConfigurationLinesAreJoinedByCommas) {
  pexapi_test::test_log log;
  testutil::ScratchDir dir("/tmp/vek-voxcfg-XXXXXX");
  // Lines are read in pieces of at most 1023 characters and each piece gets its own comma. 2500
  // characters therefore split into 1023 + 1023 + 454, and a setting longer than that would be cut
  // in the same way.
  const std::string long_line(2500, 'x');
  struct row {
    const char* name;
    std::string text;
    bool none;
    std::string want;
  } rows[] = {
      {"lines", "vad_type = four_threshold\nvad_bos_margine = 200\n", false, "vad_type = four_threshold,vad_bos_margine = 200,"},
      {"no final line feed", "a=1\nb=2", false, "a=1,b=2,"},
      {"long line in pieces", long_line + "\n", false,
       std::string(1023, 'x') + "," + std::string(1023, 'x') + "," + std::string(454, 'x') + ","},
      {"empty", "", true, ""},
  };
  // The rows rewrite one file in turn. The empty one gives no value at all instead of an empty
  // text, and it also leaves the warning that is looked for after the loop.
  for (const row& r : rows) {
    testutil::WriteText(dir / "vad_com.cfg", r.text);
    const auto got = vad_ns::voxgate_iv_lib::get_cfg(dir / "vad_com.cfg");
    EXPECT_EQ(!got.has_value(), r.none) << r.name;
    if (got) EXPECT_EQ(*got, r.want) << r.name;
  }
  EXPECT_NE(log.text().find("get_cfg read file \"" + (dir / "vad_com.cfg") + "\" is empty."), std::string::npos);
  // An unreadable file is a warning line, not a print.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vad_ns::voxgate_iv_lib::get_cfg(dir / "none.cfg"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log.text().find("Open config " + (dir / "none.cfg") + " failed."), std::string::npos);
}

TEST(VoxgateBinding, OpensTheLibraryWithItsConfiguration) {
  fake_voxgate fake("states=0011\nend_at=9\n");
  ASSERT_TRUE(fake.lib->loaded());
  EXPECT_TRUE(fake.lib->complete());
  EXPECT_TRUE(fake.lib->initialised());
  ASSERT_NE(fake.lib->cfg_text(), nullptr);
  // Each line feed becomes a comma, the last one too, so the text ends in a comma.
  EXPECT_STREQ(fake.lib->cfg_text(), "states=0011,end_at=9,");
  // The detector takes the binding's text when given none.
  vad_ns::iv_vadet d(fake.lib.get());
  ASSERT_EQ(d.init(nullptr), 0);
  // The script has one digit per frame, counted from 0. Frames 2 and 3 are speech, and frames 4
  // and 5, beyond the end of the script, close the segment although the block is not the last.
  ASSERT_EQ(feed(d, 6, false), 0);
  EXPECT_EQ(d.segments(), (segments{{2, 3}}));
}

// The detector's edge cases, each on a scripted library: the script, then what the test feeds and
// checks.
TEST(VoxgateBinding, DetectorEdgeCases) {
  // check receives a detector that was just initialised with the row's script, so frame numbers
  // start at 0 in every row.
  struct row {
    const char* name;
    const char* script;
    std::function<void(vad_ns::iv_vadet&)> check;
  };
  const std::vector<row> rows = {
      {"a single last block goes as status 2", "states=1111",
       [](vad_ns::iv_vadet& d) {
         // A block that is both first and last carries the status of the last one, not 0.
         ASSERT_EQ(feed(d, 4, true), 0);
         EXPECT_EQ(d.write_record().result, 2);
         EXPECT_EQ(d.segments(), (segments{{0, 3}}));
       }},
      {"first block 0, then 1, the last 2", "states=0110",
       [](vad_ns::iv_vadet& d) {
         std::vector<int> statuses;
         for (int b = 0; b < 3; ++b) {
           ASSERT_EQ(feed(d, 2, b == 2, 2 * b), 0);
           statuses.push_back(d.write_record().result);
         }
         EXPECT_EQ(statuses, (std::vector<int>{0, 1, 2}));
       }},
      {"speech on at the end closes at the last frame and stays closed", "states=0011111111111",
       [](vad_ns::iv_vadet& d) {
         // Seven blocks of one frame each, with speech from frame 2 to the end. The last flag
         // closes the run at frame 6, so no silence follows it. open_segment then gives 0, 0, its
         // answer for no open segment.
         for (int f = 0; f < 7; ++f) ASSERT_EQ(feed(d, 1, f == 6, f), 0);
         EXPECT_EQ(d.segments(), (segments{{2, 6}}));
         EXPECT_EQ(d.last_speech_end(), 6);
         EXPECT_EQ(d.trailing_silence(), 0);
         int b = -1, e = -1;
         d.open_segment(&b, &e);
         EXPECT_EQ(std::make_pair(b, e), std::make_pair(0, 0));
         // More speech frames after the end open no segment of their own.
         ASSERT_EQ(feed(d, 2, true, 7), 0);
         for (const auto& s : d.segments()) EXPECT_EQ(s.first, 2);
         d.open_segment(&b, &e);
         EXPECT_EQ(std::make_pair(b, e), std::make_pair(0, 0));
       }},
      {"the open segment gives the first begin", "states=0001111111",
       [](vad_ns::iv_vadet& d) {
         EXPECT_EQ(d.first_speech_begin(), -1);
         // Frames 0 to 5 are in and speech began at 3. The segment list stays empty until the run
         // closes, so first_speech_begin has to look at the open run, which reaches up to the
         // newest frame, 5.
         ASSERT_EQ(feed(d, 6, false), 0);
         EXPECT_TRUE(d.segments().empty());
         EXPECT_EQ(d.first_speech_begin(), 3);
         int b = -1, e = -1;
         d.open_segment(&b, &e);
         EXPECT_EQ(std::make_pair(b, e), std::make_pair(3, 5));
       }},
      {"speech from frame 0 reports no first begin while open", "states=11111",
       [](vad_ns::iv_vadet& d) {
         // A begin of 0 in an open run cannot be told from the 0, 0 that stands for none, so the
         // answer stays -1. Callers must not read -1 as proof of silence.
         ASSERT_EQ(feed(d, 3, false), 0);
         EXPECT_EQ(d.first_speech_begin(), -1);
       }},
      {"endpoints copied only when there are segments", "states=0000110",
       [](vad_ns::iv_vadet& d) {
         segments mine{{7, 9}};
         // After five frames the run from frame 4 is still open and the caller's list keeps its
         // old entry, though the answer is 0. Once frame 6 closes the run, the list is replaced
         // and not added to.
         ASSERT_EQ(feed(d, 5, false), 0);
         EXPECT_EQ(d.copy_endpoints(&mine), 0);
         EXPECT_EQ(mine, (segments{{7, 9}}));
         ASSERT_EQ(feed(d, 2, false, 5), 0);
         d.copy_endpoints(&mine);
         EXPECT_EQ(mine, (segments{{4, 5}}));
       }},
      {"a closed run is no open segment; the silence after it counts", "states=0011100",
       [](vad_ns::iv_vadet& d) {
         ASSERT_EQ(feed(d, 7, false), 0);
         EXPECT_EQ(d.segments(), (segments{{2, 4}}));
         int b = -1, e = -1;
         d.open_segment(&b, &e);
         EXPECT_EQ(std::make_pair(b, e), std::make_pair(0, 0));
         // The silence runs from the end of the last segment, frame 4, to the newest frame, 6,
         // which makes 2.
         EXPECT_EQ(d.trailing_silence(), 6 - 4);
         EXPECT_EQ(d.last_speech_begin(), 2);
       }},
      {"without segments the silence is the last silent frame", "states=000",
       [](vad_ns::iv_vadet& d) {
         // With no segment to count from, the answer is the index of the newest frame, 2, and not
         // the count of 3. The begin, the end and the piece status all keep -1 for nothing yet.
         ASSERT_EQ(feed(d, 3, false), 0);
         EXPECT_EQ(d.trailing_silence(), 2);
         EXPECT_EQ(d.last_speech_begin(), -1);
         EXPECT_EQ(d.last_speech_end(), -1);
         EXPECT_EQ(d.last_piece_status(), -1);
       }},
      {"a write error skips the states but still drains", "states=1111111111,fail=1:4",
       [](vad_ns::iv_vadet& d) {
         // The second block fails in the library, yet process answers 0. The frame position stays
         // at 2 while its audio is drained all the same: 4 x 320 bytes. The third block then
         // brings the position to 6, so the failed block's frames are caught up and not dropped.
         ASSERT_EQ(feed(d, 2, false), 0);
         EXPECT_EQ(d.next_frame(), 2);
         EXPECT_EQ(feed(d, 2, false, 2), 0);
         EXPECT_EQ(d.next_frame(), 2);
         EXPECT_EQ(d.speech_bytes(), 4 * 320);
         ASSERT_EQ(feed(d, 2, false, 4), 0);
         EXPECT_EQ(d.next_frame(), 6);
         EXPECT_EQ(d.speech_frames(), 6);
       }},
      {"the library's end of detection stops the states", "states=1111111111,end_at=4",
       [](vad_ns::iv_vadet& d) {
         // The end falls after four frames. The next block is accepted with 0, but neither the
         // position nor the speech count moves on.
         ASSERT_EQ(feed(d, 4, false), 0);
         EXPECT_EQ(feed(d, 3, false, 4), 0);
         EXPECT_EQ(d.next_frame(), 4);
         EXPECT_EQ(d.speech_frames(), 4);
       }},
      {"pieces read while the library says more follows", "states=0111110,read_chunk=500",
       [](vad_ns::iv_vadet& d) {
         // Five speech frames are 1600 bytes. The library hands out at most 500 at a time, so the
         // detector has to keep reading until nothing more follows.
         ASSERT_EQ(feed(d, 7, false), 0);
         EXPECT_EQ(d.speech_bytes(), 5 * 320);
         EXPECT_EQ(d.speech_pieces().size(), 4u);  // 500 + 500 + 500 + 100
         EXPECT_EQ(d.last_piece_status(), 2);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The library is opened without a configuration here; the script reaches it through init, so
    // each row has its own.
    fake_voxgate fake(nullptr);
    vad_ns::iv_vadet d(fake.lib.get());
    ASSERT_EQ(d.init(r.script), 0);
    r.check(d);
  }
}

TEST(VoxgateBinding, NoBytesIsRefused) {
  pexapi_test::test_log log;
  fake_voxgate fake(nullptr);
  vad_ns::iv_vadet d(fake.lib.get());
  ASSERT_EQ(d.init("states=1"), 0);
  const std::int16_t one = 0;
  // The pointer is valid and only the size is 0, so it is the size that is refused. process
  // answers an int, and the cast lets it be compared with a code that does not fit a positive int.
  EXPECT_EQ(static_cast<unsigned>(d.process(&one, 0, false)), 0x80000000u);
  EXPECT_NE(log.text().find("iv_vadet::process input audio_size < 1"), std::string::npos);
}

TEST(VoxgateBinding, WithoutTheLibraryTheDetectorAnswers48) {
  // absent is a library that cannot be loaded; foreign loads but lacks the entry points. Hence
  // loaded() differs while complete() is false for both. A failed init does not lock the detector:
  // process answers 48 again and logs its own line. Only the foreign kind gets as far as looking
  // up an entry point.
  for (auto kind : {fake_voxgate::absent, fake_voxgate::foreign}) {
    pexapi_test::test_log log;
    fake_voxgate fake(nullptr, kind);
    EXPECT_EQ(fake.lib->loaded(), kind == fake_voxgate::foreign);
    EXPECT_FALSE(fake.lib->complete());
    EXPECT_FALSE(fake.lib->initialised());
    vad_ns::iv_vadet d(fake.lib.get());
    EXPECT_EQ(d.init(nullptr), 48);
    EXPECT_EQ(feed(d, 2, true), 48);
    const std::string text = log.text();
    EXPECT_NE(text.find("iv_vadet::init loading voxgate_iv is failed!"), std::string::npos) << text;
    EXPECT_NE(text.find("iv_vadet::process loading voxgate_iv is failed!"), std::string::npos) << text;
    if (kind == fake_voxgate::foreign) EXPECT_NE(text.find("load proc scVoxInitialize failed."), std::string::npos);
  }
}

// The shipped library with the shipped configuration: each padded fixture in 10 ms frames.
TEST(VoxgateBinding, TheShippedDetectorFindsTheFixturesSpeech) {
  vad_ns::voxgate_iv_lib lib;
  // This test needs the shipped library and its configuration under the engine's home and fails,
  // not skips, when they are not there.
  lib.open(VEK_ENGINE_HOME "/bin");
  ASSERT_TRUE(lib.complete());
  ASSERT_TRUE(lib.initialised());
  ASSERT_NE(lib.cfg_text(), nullptr);
  std::ifstream spans(speech_test::fixture_path("spans.txt"));
  int checked = 0;
  for (std::string name; spans >> name;) {
    // Each entry is a name, a begin and an end, read as words. A lone # starts a remark, whose
    // rest is read into name only to drop it.
    if (name == "#") {
      std::getline(spans, name);
      continue;
    }
    int begin = 0, end = 0;
    // Both numbers must be read before an entry is skipped, or they would be taken for the next
    // names.
    spans >> begin >> end;
    if (name.find("_padded") == std::string::npos) continue;
    SCOPED_TRACE(name);
    const auto samples = speech_test::read_wav(speech_test::fixture_path(name));
    ASSERT_FALSE(samples.empty());
    vad_ns::iv_vadet d(&lib);
    ASSERT_EQ(d.init(nullptr), 0);
    const std::size_t frames = samples.size() / 160;
    // 320 bytes are one frame of 160 samples. The last whole frame carries the last flag, and
    // samples after it that fill no frame are not fed.
    for (std::size_t f = 0; f < frames; ++f) ASSERT_EQ(d.process(&samples[f * 160], 320, f + 1 == frames), 0) << f;
    ASSERT_FALSE(d.segments().empty());
    // The spans are in samples and the segments in frames, hence the division by 160. The ends may
    // be off by 10 frames, 100 ms; the amount of speech by a tenth.
    EXPECT_NEAR(d.segments().front().first, begin / 160.0, 10.0);
    EXPECT_NEAR(d.segments().back().second, end / 160.0, 10.0);
    const double span = (end - begin) / 160.0;
    EXPECT_NEAR(d.speech_frames(), span, 0.1 * span);
    // The energy is the level accumulators' over the same bytes, piece by piece.
    vad_ns::level_meter m;
    double want = 0;
    std::int64_t total = 0;
    for (const auto& p : d.speech_pieces()) {
      const double mean = m.level_mean(p.samples, static_cast<std::uint32_t>(p.bytes));
      // The meter keeps running sums, so each piece must go through level_mean first and then
      // level_power, in the order of the pieces. want is overwritten every time, and only the
      // value after the last piece covers all of the speech.
      want = m.level_power(p.samples, static_cast<std::uint32_t>(p.bytes), mean, true);
      total += p.bytes;
    }
    EXPECT_EQ(total, d.speech_bytes());
    EXPECT_EQ(d.speech_energy(true, 0, true), want);
    ++checked;
  }
  // If the span list could not be opened, the loop would run zero times and every check in it
  // would pass unseen. The count rules that out.
  EXPECT_EQ(checked, 4);
}

}  // namespace
