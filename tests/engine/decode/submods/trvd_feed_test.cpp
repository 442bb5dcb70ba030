// How the Trellis recognition feeds the decoder: fixed-point frames, utterances cut from the
// voice-activity segments as audio arrives, the text told to the client.
#include "engine/decode/submods/trvd_feed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace {

using trvd_feed::segments;

TEST(TrvdFeed, FixedPointFrames) {
  struct row {
    float v, c;
    std::int16_t expect;
  } rows[] = {
      {1.0f, 1.0f, 16383},                    // exactly 16384
      {-1.0f, 1.0f, -16384},                  // exactly -16384 stays
      {-(1.0f + 1.0f / 32768), 1.0f, -16383},  // -16384.5
      {100.0f, 1.0f, 16383},
      {-100.0f, 1.0f, -16383},
      {0.5f / 16384, 1.0f, 1},  // half away from zero
      {-0.5f / 16384, 1.0f, -1},
      {0.25f / 16384, 1.0f, 0},
      {0.01f, 10.0f, 1638},  // 1638.4
      {0.0f, 5.0f, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(trvd_feed::fixed_value(r.v, r.c), r.expect) << r.v << " x " << r.c;
  float mfcc[43], scales[39];
  for (int i = 0; i < 43; ++i) mfcc[i] = 0.001f * static_cast<float>(i);
  for (int i = 0; i < 39; ++i) scales[i] = i < 13 ? 1.0f : i < 26 ? 10.0f : 100.0f;
  std::int16_t frame[40];
  std::memset(frame, 0x55, sizeof frame);
  trvd_feed::to_decoder_frame(mfcc, scales, frame);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[1], 16);      // 16.384
  EXPECT_EQ(frame[13], 2130);   // 0.013 x 10 x 16384 = 2129.92
  EXPECT_EQ(frame[38], 16383);  // 0.038 x 100 saturates
  EXPECT_EQ(frame[39], 0);
}

TEST(TrvdFeed, RealtimeText) {
  auto words = [](std::vector<const char*> texts) {
    std::vector<trvd_word_result> w(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) std::strncpy(w[i].text, texts[i], sizeof w[i].text);
    return w;
  };
  const auto silent = words({"<s>", "sil", "</s>"});
  EXPECT_EQ(trvd_feed::realtime_text(silent.data(), silent.size()), "");
  const auto spoken = words({"<s>", "good", "sp", "morning", "fil", "tom", "</s>"});
  EXPECT_EQ(trvd_feed::realtime_text(spoken.data(), spoken.size()), "good morning tom");
  EXPECT_EQ(trvd_feed::realtime_text(nullptr, 3), "");
}

// A decoder that records its utterances: the frames each got, whether and with which offset it
// ended; frames below `held` are there.
struct recorder : trvd_feed::decoder_steps {
  struct utterance {
    std::vector<int> frames;
    bool last_flag = false;
    bool ended = false;
    int offset = -1;
  };
  std::vector<utterance> utterances;
  int held = 0;
  int start_decode() override {
    utterances.emplace_back();
    return 0;
  }
  int frames_held() override { return held; }
  bool feed_frame(int n, bool last) override {
    if (n >= held) return false;
    utterances.back().frames.push_back(n);
    utterances.back().last_flag = utterances.back().last_flag || last;
    return true;
  }
  int end_decode(int offset) override {
    utterances.back().ended = true;
    utterances.back().offset = offset;
    return 0;
  }
  // Each utterance as "first-last" (with "+" when ended, and its offset).
  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (const auto& u : utterances) {
      std::string s = u.frames.empty() ? "empty"
                                       : std::to_string(u.frames.front()) + "-" + std::to_string(u.frames.back());
      if (u.ended) s += "+@" + std::to_string(u.offset);
      out.push_back(s);
    }
    return out;
  }
};

using strings = std::vector<std::string>;

TEST(TrvdFeed, ClosedSegmentsAreCutIntoUtterances) {
  const int M = 100;
  struct row {
    const char* what;
    segments vad;
    strings expect;
    int next_segment;
  } rows[] = {
      // 2M + 1 frames: two utterances of M, the last frame not decoded.
      {"2M + 1", {{{0, 200}}}, {"0-99+@0", "100-199+@100"}, 1},
      {"M", {{{0, 99}}}, {"0-99+@0"}, 1},
      {"M + 2", {{{0, 101}}}, {"0-99+@0", "100-101+@100"}, 1},
      {"two segments", {{{10, 20}, {30, 250}}}, {"10-20+@10", "30-129+@30", "130-229+@130", "230-250+@230"}, 2},
  };
  for (const auto& r : rows) {
    recorder d;
    d.held = 1000;
    trvd_feed::segmenter cut(M);
    ASSERT_EQ(cut.run(r.vad, d), 0) << r.what;
    EXPECT_EQ(d.summary(), r.expect) << r.what;
    EXPECT_FALSE(cut.started()) << r.what;
    EXPECT_EQ(cut.next_segment(), r.next_segment) << r.what;
    for (const auto& u : d.utterances) EXPECT_TRUE(u.last_flag) << r.what;
  }
}

TEST(TrvdFeed, OpenSegmentsAndFramesStillToComeKeepTheUtteranceOpen) {
  trvd_feed::segmenter cut(100);
  recorder d;
  segments vad;
  // The open segment as far as its frames go, its last frame so far held back: one open
  // utterance.
  vad.has_open = true;
  vad.open_first = 0;
  vad.open_last = 10;
  d.held = 11;
  ASSERT_EQ(cut.run(vad, d), 0);
  EXPECT_EQ(d.summary(), (strings{"0-9"}));
  EXPECT_TRUE(cut.started());
  // It grows past M: the first M frames end, the rest opens the next utterance.
  vad.open_last = 150;
  d.held = 151;
  ASSERT_EQ(cut.run(vad, d), 0);
  EXPECT_EQ(d.summary(), (strings{"0-99+@0", "100-149"}));
  // It closes: the open utterance is finished up to the segment's end.
  vad.has_open = false;
  vad.closed = {{0, 180}};
  d.held = 181;
  ASSERT_EQ(cut.run(vad, d), 0);
  EXPECT_EQ(d.summary(), (strings{"0-99+@0", "100-180+@100"}));
  EXPECT_EQ(cut.next_segment(), 1);
  EXPECT_FALSE(cut.started());
  EXPECT_EQ(cut.next_frame(), 181);
  // A segment that closes at the last frame already reached still ends its utterance on that
  // frame, with the last-frame flag.
  cut.reset();
  recorder at_end;
  segments grow;
  grow.has_open = true;
  grow.open_first = 0;
  grow.open_last = 40;
  at_end.held = 41;
  ASSERT_EQ(cut.run(grow, at_end), 0);
  grow.has_open = false;
  grow.closed = {{0, 40}};
  ASSERT_EQ(cut.run(grow, at_end), 0);
  EXPECT_EQ(at_end.summary(), (strings{"0-40+@0"}));
  EXPECT_TRUE(at_end.utterances.back().last_flag);

  // A closed segment whose frames are not all there: the utterance stays open, the next run ends it.
  cut.reset();
  recorder late;
  late.held = 50;
  segments closed;
  closed.closed = {{0, 99}};
  ASSERT_EQ(cut.run(closed, late), 0);
  EXPECT_EQ(late.summary(), (strings{"0-49"}));
  EXPECT_TRUE(cut.started());
  late.held = 100;
  ASSERT_EQ(cut.run(closed, late), 0);
  EXPECT_EQ(late.summary(), (strings{"0-99+@0"}));
}

TEST(TrvdFeed, NeuralFramesOfTheMfccFrames) {
  struct row {
    int n;
    bool skip;
    int score, vector_even, vector_odd;
  } rows[] = {
      // With the skip, frames 2j and 2j + 1 use neural frame j (the vector buffer: its row of the
      // frame pair's phase).
      {6, true, 3, 6, 7},
      {7, true, 3, 6, 7},
      {0, true, 0, 0, 1},
      {7, false, 7, 7, 7},
  };
  for (const row& r : rows) {
    EXPECT_EQ(trvd_feed::score_frame(r.n, r.skip), r.score) << r.n;
    EXPECT_EQ(trvd_feed::vector_frame(r.n, r.skip, true, false), r.vector_even) << r.n;
    EXPECT_EQ(trvd_feed::vector_frame(r.n, r.skip, true, true), r.vector_odd) << r.n;
    EXPECT_EQ(trvd_feed::vector_frame(r.n, r.skip, false, true), r.n) << r.n;
  }
}

TEST(TrvdFeed, LongestUtteranceIsWhatTheDecoderHolds) {
  EXPECT_EQ(trvd_feed::segmenter(100).max_len(), 100);
  EXPECT_EQ(trvd_feed::segmenter(3000).max_len(), 3000);
  EXPECT_EQ(trvd_feed::segmenter(5000).max_len(), 3000);
  EXPECT_EQ(trvd_feed::segmenter(0).max_len(), 3000);
}

}  // namespace
