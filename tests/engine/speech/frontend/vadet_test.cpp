// The energy voice-activity detector on synthetic level patterns and on the speech fixtures.
#include "engine/speech/frontend/vadet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

using samples = std::vector<std::int16_t>;

// A level pattern: runs of Gaussian noise, each (frames of 80 samples, standard deviation).
samples pattern(const std::vector<std::pair<int, double>>& runs, unsigned seed = 11) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0.0, 1.0);
  samples s;
  for (const auto& [frames, sigma] : runs)
    for (int i = 0; i < frames * 80; ++i) s.push_back(static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, sigma * d(gen))))));
  return s;
}

// Runs of a square wave of +-amplitude (every frame of a run has the same energy).
samples square(const std::vector<std::pair<int, int>>& runs) {
  samples s;
  for (const auto& [frames, amp] : runs)
    for (int i = 0; i < frames * 80; ++i) s.push_back(static_cast<std::int16_t>(i % 2 ? -amp : amp));
  return s;
}

void feed(vad_ns::vadet* v, const samples& s, std::size_t block = 160) {
  for (std::size_t at = 0; at < s.size(); at += block)
    ASSERT_EQ(v->process(s.data() + at, static_cast<std::uint32_t>(std::min(block, s.size() - at) * 2)), 0);
}

std::vector<std::pair<int, int>> endpoints(vad_ns::vadet& v) {
  std::vector<std::pair<int, int>> e;
  v.copy_endpoints(&e);
  return e;
}

constexpr double quiet = 100.0;
constexpr double loud = 4000.0;

TEST(Vadet, UnderFiftyFramesNothingIsDecided) {
  vad_ns::vadet v;
  feed(&v, pattern({{20, quiet}, {29, loud}}));
  EXPECT_EQ(v.engine().frames_decided(), 0);
  EXPECT_TRUE(v.store().speech.empty());
  EXPECT_TRUE(v.store().nonspeech.empty());
  EXPECT_EQ(v.first_speech_begin(), -1);
  EXPECT_EQ(v.last_speech_begin(), -1);
  EXPECT_EQ(v.last_speech_end(), 0);
  EXPECT_EQ(v.speech_frames(), 0);
  EXPECT_EQ(v.nonspeech_mean_length(), 0.0f);
  EXPECT_EQ(v.speech_energy(true, 0, true), 0.0);
}

TEST(Vadet, EmptyBlockFails) {
  vad_ns::vadet v;
  const std::int16_t x = 0;
  EXPECT_EQ(v.process(&x, 0), static_cast<int>(0x80000000u));
}

TEST(Vadet, WithoutSpeechEveryBlockAfter400FramesAddsA400SampleNonspeechPiece) {
  vad_ns::vadet v;
  const samples s = pattern({{600, quiet}});
  std::size_t blocks_after = 0;
  for (std::size_t at = 0; at < s.size(); at += 160) {
    const std::size_t before = v.store().nonspeech.size();
    v.process(s.data() + at, 320);
    if (v.engine().frames_decided() >= 400) {
      EXPECT_EQ(v.store().nonspeech.size(), before + 1);
      ++blocks_after;
    } else {
      EXPECT_EQ(v.store().nonspeech.size(), before);
    }
  }
  EXPECT_GT(blocks_after, 50u);
  for (const auto& p : v.store().nonspeech) EXPECT_EQ(p.length, 400);
  EXPECT_EQ(v.first_speech_begin(), -1);
  // Before any utterance every decided frame counts as trailing silence.
  EXPECT_EQ(v.trailing_silence(), static_cast<int>(v.engine().frames_decided()) * 80 + 80);
}

TEST(Vadet, FirstUtteranceAfterSample400LeavesANonspeechPieceUpToItsBegin) {
  vad_ns::vadet v;
  feed(&v, pattern({{200, quiet}, {60, loud}, {200, quiet}}));
  const auto e = endpoints(v);
  ASSERT_EQ(e.size(), 1u);
  // Rise at frame 200; the boundary follows 20 frames behind the frame after it.
  EXPECT_EQ(e[0].first, 181 * 80);
  ASSERT_FALSE(v.store().nonspeech.empty());
  EXPECT_EQ(v.store().nonspeech[0].length, 181 * 80 - 400);
  EXPECT_EQ(v.store().speech.front().kind, 2);
  EXPECT_EQ(v.store().speech.front().begin, 181 * 80);
}

TEST(Vadet, ShortRunsAreDroppedUnlessLoudAndLongEnough) {
  struct row {
    const char* what;
    std::vector<std::pair<int, int>> runs;
    bool speech;
  };
  // A quiet first window (+-100, 61.1 dB) counts as pure noise: thresholds floor + 5 (onset),
  // + 8 (speech), + 6 (drop), + 10 dB (loud). A run counts up to the frame where it drops: 8 loud
  // frames stay below 10, 12 count; a medium run (+-350: +9 dB, speech but not loud) counts only
  // after a loud click earlier in the same pause.
  for (const row& r : {row{"8 loud frames", {{200, 100}, {8, 600}, {200, 100}}, false},
                       row{"12 loud frames", {{200, 100}, {12, 600}, {200, 100}}, true},
                       row{"12 medium frames", {{200, 100}, {12, 350}, {200, 100}}, false},
                       row{"click, then 12 medium frames", {{150, 100}, {1, 8000}, {49, 100}, {12, 350}, {200, 100}}, true}}) {
    vad_ns::vadet v;
    feed(&v, square(r.runs));
    EXPECT_EQ(!v.store().speech.empty(), r.speech) << r.what;
  }
}

TEST(Vadet, ShortDipsStayInsideTheUtterance) {
  vad_ns::vadet v;
  feed(&v, pattern({{200, quiet}, {40, loud}, {2, quiet}, {40, loud}, {300, quiet}}));
  const auto& pieces = v.store().speech;
  ASSERT_FALSE(pieces.empty());
  // One utterance: a single start piece and one closing piece, nothing in between starts anew.
  int starts = 0, closings = 0;
  for (const auto& p : pieces) {
    starts += p.kind == 2;
    closings += p.kind == 3;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(closings, 1);
  const auto e = endpoints(v);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_LE(e[0].first, 200 * 80);
  EXPECT_GE(e[0].second, 282 * 80);
}

TEST(Vadet, ClosingPieceThenANewPair) {
  vad_ns::vadet v;
  feed(&v, pattern({{200, quiet}, {40, loud}, {150, quiet}, {40, loud}, {300, quiet}}));
  const auto& pieces = v.store().speech;
  std::vector<const vad_ns::speech_piece*> closings;
  for (const auto& p : pieces)
    if (p.kind == 3) closings.push_back(&p);
  ASSERT_EQ(closings.size(), 2u);
  for (const auto* c : closings) EXPECT_EQ(c->length, 880);
  // The second utterance starts its own pair (after a nonspeech piece covering the pause).
  const auto e = endpoints(v);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_GT(e[0].first, 240 * 80);
  EXPECT_EQ(v.store().nonspeech.size(), 2u);
}

TEST(Vadet, SpeechEnergyOffsets) {
  vad_ns::vadet v;
  feed(&v, pattern({{200, quiet}, {60, loud}, {200, quiet}}));
  ASSERT_GT(v.speech_frames(), 0);
  const double all = v.speech_energy(true, 0, false);
  EXPECT_GT(all, 1e6);
  // A second call adds the same samples again: the running variance stays about the same.
  EXPECT_NEAR(v.speech_energy(true, 0, false), all, all * 1e-3);
  // An offset at or beyond the speech audio starts from the beginning.
  vad_ns::vadet x;
  feed(&x, pattern({{200, quiet}, {60, loud}, {200, quiet}}));
  EXPECT_NEAR(x.speech_energy(true, 2u * static_cast<std::uint32_t>(x.speech_frames()) * 160u + 1000u, false), all,
              all * 1e-9);
  // dB forms.
  vad_ns::vadet y;
  feed(&y, pattern({{200, quiet}, {60, loud}, {200, quiet}}));
  EXPECT_NEAR(y.speech_energy(true, 0, true), 10 * std::log10(all), 1e-6);
  vad_ns::vadet z;
  feed(&z, pattern({{200, quiet}, {60, loud}, {200, quiet}}));
  EXPECT_NEAR(z.speech_energy(false, 0, true), 10 * std::log10(all + 500000), 1e-6);
}

TEST(VadModule, NothingHeldBackOrPartialIsLost) {
  // A 20 s block exceeds the 16 s ring: the rest is held back and moved in as decisions free
  // the ring, and whatever is still held when the block ends waits for the next block.
  vad_ns::CVadModule engine;
  ASSERT_EQ(engine.init(), 0);
  vad_ns::vadet_store store;
  store.pending = pattern({{4000, quiet}});
  ASSERT_EQ(engine.process(&store), 0);
  EXPECT_TRUE(store.pending.empty());
  EXPECT_EQ(engine.held_samples(), 0u);
  EXPECT_EQ(engine.frames_framed(), 4000);
  EXPECT_GE(engine.frames_decided(), 4000 - 50);

  // A block that ends inside a frame: the partial frame is completed by the next block.
  vad_ns::CVadModule parts;
  ASSERT_EQ(parts.init(), 0);
  const samples x = pattern({{4, quiet}});
  store.pending.assign(x.begin(), x.begin() + 120);
  parts.process(&store);
  EXPECT_EQ(parts.frames_framed(), 1);
  store.pending.assign(x.begin() + 120, x.end());
  parts.process(&store);
  EXPECT_EQ(parts.frames_framed(), 4);
}

struct span {
  std::string name;
  int begin, end;
};

std::vector<span> padded_spans() {
  std::vector<span> out;
  std::ifstream in(speech_test::fixture_path("spans.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    span s;
    std::istringstream is(line);
    is >> s.name >> s.begin >> s.end;
    if (s.name.find("_padded") != std::string::npos) out.push_back(s);
  }
  return out;
}

TEST(VadetFixtures, SpeechSpanOfEachPaddedFixture) {
  const auto spans = padded_spans();
  ASSERT_EQ(spans.size(), 4u);
  // The detector keeps 20 frames (100 ms) of lead-in before an onset and ends an utterance with
  // an 880-sample closing piece; beyond those margins it is within 50 ms of the known span.
  constexpr int ms50 = 800, lead = 20 * 80, tail = 880;
  for (const auto& s : spans) {
    const samples x = speech_test::read_wav(speech_test::fixture_path(s.name));
    ASSERT_FALSE(x.empty()) << s.name;
    vad_ns::vadet v;
    feed(&v, x);
    const auto e = endpoints(v);
    ASSERT_EQ(e.size(), 1u) << s.name;
    EXPECT_GE(v.first_speech_begin(), s.begin - lead - ms50) << s.name;
    EXPECT_LE(v.first_speech_begin(), s.begin + ms50) << s.name;
    EXPECT_GE(v.last_speech_end(), s.end - ms50) << s.name;
    EXPECT_LE(v.last_speech_end(), s.end + tail + ms50) << s.name;
  }
}

TEST(VadetFixtures, OneTwentySecondBlockEqualsSmallBlocks) {
  samples all;
  for (int round = 0; all.size() < 20u * 16000u; ++round)
    for (const auto& s : padded_spans()) {
      const samples x = speech_test::read_wav(speech_test::fixture_path(s.name));
      all.insert(all.end(), x.begin(), x.end());
    }
  all.resize(20u * 16000u);
  vad_ns::vadet one, small, odd;
  feed(&one, all, all.size());
  feed(&small, all, 160);
  feed(&odd, all, 100);  // blocks that end inside frames: the remainder waits for the next block
  EXPECT_EQ(one.engine().held_samples(), 0u);
  EXPECT_EQ(endpoints(one), endpoints(small));
  EXPECT_EQ(endpoints(odd), endpoints(small));
  EXPECT_EQ(odd.engine().frames_decided(), small.engine().frames_decided());
  ASSERT_EQ(one.store().speech.size(), small.store().speech.size());
  for (std::size_t i = 0; i < one.store().speech.size(); ++i) {
    EXPECT_EQ(one.store().speech[i].begin, small.store().speech[i].begin) << i;
    EXPECT_EQ(one.store().speech[i].end, small.store().speech[i].end) << i;
    EXPECT_EQ(one.store().speech[i].kind, small.store().speech[i].kind) << i;
  }
  EXPECT_EQ(one.speech_frames(), small.speech_frames());
  EXPECT_EQ(one.engine().frames_decided(), small.engine().frames_decided());
}

}  // namespace
