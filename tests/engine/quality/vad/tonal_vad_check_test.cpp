// The model check in a session of type 4: a scripted decider reports an onset and is held while
// the check gathers; the check reports possible speech for 40 frames, then decides with the
// mixture (a model every frame passes, one none passes); the frames it scored are those the
// offline gathering gives for the same onset; an onset near the end decides at the last block.
#include "engine/quality/vad/tonal_vad_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_frontend.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal_vad_check_test {

// Silence until frame `onset` (0-based), then speech until notified; held (5) after notify(5).
struct Held {
  int32_t onset = 60;
  int32_t speech_status = 2;  // what the decider reports for the speech after the onset
  int32_t n = 0;
  bool held = false;
  int32_t decided = -1;
  int held_calls = 0;
};
int32_t hd_create(const tonal::vad_params&, tonal::pool*, void**) { return 0; }
int32_t hd_reset(void* s) {
  auto* h = static_cast<Held*>(s);
  *h = Held{h->onset, h->speech_status};
  return 0;
}
int32_t hd_process(void* s, int32_t* status, int32_t* boundary, const int16_t*, int32_t) {
  auto* h = static_cast<Held*>(s);
  const int32_t frame = h->n++;
  *boundary = frame == h->onset - 1 ? h->onset : frame;
  *status = h->held ? 5 : (frame < h->onset - 1 ? 0 : (frame == h->onset - 1 ? 1 : h->speech_status));
  if (h->decided == 0) *status = 0;
  return 0;
}
int32_t hd_destroy(void*) { return 0; }
int32_t hd_notify(void* s, int32_t status) {
  auto* h = static_cast<Held*>(s);
  if (status == 5) h->held = true, ++h->held_calls;
  else h->held = false, h->decided = status;
  return 0;
}
const tonal::vad_decider_ops kHeldOps = {hd_create, hd_reset, hd_reset, hd_process, hd_destroy, hd_notify};

// A tone in noise, 16 kHz.
std::vector<int16_t> ck_signal(int frames) {
  std::vector<int16_t> x(static_cast<size_t>(frames) * 160 + 240);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<int16_t>(std::lround(3000 * std::sin(0.2 * static_cast<double>(i)) + ((i * 7919) % 61) - 30));
  return x;
}

// Every Gaussian with inverse standard deviations 0: a class scores its constant / 2, so the
// speech class (last) passes every frame when its constant is the largest and none otherwise.
std::vector<uint8_t> ck_model(bool speech_wins) {
  tonal_testutil::GmmGaussian g{0, {}, {}};
  auto with = [&](int32_t c) {
    g.constant = c;
    return g;
  };
  return tonal_testutil::vad_resource(tonal::params_front_end_text,
                                      tonal_testutil::gmm_blob({{with(1000)}, {with(2000)}, {with(speech_wins ? 3000 : 500)}}));
}

struct CheckSession {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  tonal::vad_engine* e = nullptr;
  tonal::vad_session* s = nullptr;
  Held held;
  const tonal::vad_decider_ops* real_ops = nullptr;
  void* real = nullptr;
  explicit CheckSession(bool speech_wins) {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
    const auto model = ck_model(speech_wins);
    EXPECT_EQ(tonal::vad_engine_create(p, nullptr, model.data(),
                                       "vad_type = four_threshold_model,vad_sample_rate = sample_rate_16k,"
                                       "vad_bos_margine = 0,vad_min_speech_len = 5,vad_min_silence_len = 5",
                                       &e),
              0);
    EXPECT_EQ(tonal::vad_session_create(e, &s), 0);
    EXPECT_EQ(tonal::vad_session_start(s), 0);
    real_ops = s->ops, real = s->decider;
    s->ops = &kHeldOps, s->decider = &held;
  }
  ~CheckSession() {
    s->ops = real_ops, s->decider = real;
    EXPECT_EQ(tonal::vad_session_destroy(s), 0);
    EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
    tonal::pool_destroy(p);
    EXPECT_TRUE(user.chunks.empty());
  }
  // Writes frames one at a time: the labelled count after each.
  std::vector<int32_t> write_frames(const std::vector<int16_t>& x, int frames, int32_t last_status = 1) {
    std::vector<int32_t> labelled;
    int32_t out[3];
    EXPECT_EQ(tonal::vad_session_write(s, x.data(), 800, 0, out), 0);  // frame 0
    labelled.push_back(s->labelled);
    for (int i = 1; i < frames; ++i) {
      EXPECT_EQ(tonal::vad_session_write(s, x.data() + 240 + static_cast<size_t>(i) * 160, 320, i + 1 == frames ? last_status : 1, out), 0);
      labelled.push_back(s->labelled);
    }
    EXPECT_EQ(s->frame_count, frames);
    return labelled;
  }
};

TEST(TonalVadCheck, OnsetIsPossibleSpeechForFortyFramesThenDecided) {
  for (bool wins : {true, false}) {
    CheckSession cs(wins);
    const auto x = ck_signal(200);
    const auto labelled = cs.write_frames(x, 200);
    EXPECT_EQ(cs.held.held_calls, 40) << wins;  // status 5, reported to the engine as 1
    EXPECT_EQ(cs.held.decided, wins ? 2 : 0);
    EXPECT_EQ(cs.s->check->last_scored, 50);
    EXPECT_EQ(cs.s->check->last_passing, wins ? 50 : 0);
    // Nothing past the silence before the onset is labelled while the check gathers.
    for (int i = 60; i < 100; ++i) EXPECT_LE(labelled[static_cast<size_t>(i)], 60) << wins << " frame " << i;
    if (wins) {
      EXPECT_GE(labelled[100], 100);
      EXPECT_EQ(tonal::vad_session_label(cs.s, 60), 1);
    } else {
      EXPECT_EQ(tonal::vad_session_label(cs.s, 60), 0);
    }
  }
}

// Speech reported as possibly ending (3) straight after its onset is checked as well: a model
// no frame passes turns it away, and nothing of it is labelled speech.
TEST(TonalVadCheck, SpeechThatSkipsStatusTwoIsCheckedToo) {
  CheckSession cs(false);
  cs.held.speech_status = 3;
  const auto x = ck_signal(160);
  cs.write_frames(x, 160, 2);
  EXPECT_EQ(cs.held.held_calls, 40);
  EXPECT_EQ(cs.held.decided, 0);
  for (int i = 0; i < cs.s->labelled; ++i) ASSERT_EQ(tonal::vad_session_label(cs.s, i), 0) << i;
}

// The check scores exactly what the offline gathering (the model tool's) gives for the onset.
TEST(TonalVadCheck, ScoredFramesAreTheOfflineGathering) {
  CheckSession cs(true);
  const auto x = ck_signal(120);
  cs.write_frames(x, 120);
  ASSERT_EQ(cs.s->check->last_scored, 50);
  std::vector<int16_t> live(cs.s->check->features, cs.s->check->features + 50 * 13);
  tonal::frontend_instance* f = nullptr;
  ASSERT_EQ(tonal::frontend_instance_create(cs.e->model->front, &f), 0);
  std::vector<int16_t> offline(60 * 13);
  EXPECT_EQ(tonal::vad_check_gather(f, x.data(), static_cast<int64_t>(x.size()), 60, 800, 320, offline.data(), 60), 50);
  offline.resize(50 * 13);
  EXPECT_EQ(live, offline);
  // Near the start: fewer than ten frames before the onset.
  EXPECT_EQ(tonal::vad_check_gather(f, x.data(), static_cast<int64_t>(x.size()), 3, 800, 320, offline.data(), 60), 50);
  // Near the end: the frames there are.
  EXPECT_EQ(tonal::vad_check_gather(f, x.data(), static_cast<int64_t>(x.size()), 110, 800, 320, offline.data(), 60), 19);
  tonal::frontend_instance_destroy(f);
}

// An onset whose 50 frames do not come before the last block decides at the last block.
TEST(TonalVadCheck, LastBlockDecidesAGatheringOnset) {
  CheckSession cs(true);
  cs.held.onset = 80;
  const auto x = ck_signal(100);
  cs.write_frames(x, 100, 2);
  EXPECT_EQ(cs.held.decided, 2);
  EXPECT_EQ(cs.s->check->last_scored, 29);  // the onset and the nine before, 19 after
  EXPECT_EQ(tonal::vad_session_label(cs.s, 85), 1);
}

}  // namespace tonal_vad_check_test
