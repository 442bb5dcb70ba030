// The voice-activity engine around its decider: a scripted decider (status and boundary per frame)
// drives the segmentation, margins, time-outs, the final labelling, the stores and the states;
// the model data from resource records.
#include "engine/quality/vad/tonal_vad_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_frontend.h"
#include "tests/engine/quality/testutil/scripted_decider.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_check.h"

namespace tonal_vad_engine_test {

struct VadFixture {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  tonal::vad_engine* e = nullptr;
  tonal::vad_session* s = nullptr;
  tonal_testutil::ScriptedDecider scripted;
  tonal_testutil::DeciderSwap swap;
  VadFixture(const std::string& text, const void* resource = nullptr) {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
    EXPECT_EQ(tonal::vad_engine_create(p, nullptr, resource, text.c_str(), &e), 0);
    EXPECT_EQ(tonal::vad_session_create(e, &s), 0);
    EXPECT_EQ(tonal::vad_session_start(s), 0);
  }
  // The session's decider replaced by the script (the real one stays with the session).
  void script(tonal_testutil::DeciderScript f) { swap.put(s, &scripted, std::move(f)); }
  ~VadFixture() {
    swap.restore();
    EXPECT_EQ(tonal::vad_session_destroy(s), 0);
    EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
    tonal::pool_destroy(p);
    EXPECT_TRUE(user.chunks.empty());
  }
  // `frames` frames of audio whose samples carry their frame number (8000 Hz: 80 samples each).
  std::vector<int16_t> audio(int32_t frames) const {
    const int32_t shift = s->prm.shift_bytes / 2, window = s->prm.window_bytes / 2;
    std::vector<int16_t> x(static_cast<size_t>(frames - 1) * shift + window);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(i / static_cast<size_t>(shift));
    return x;
  }
  // `frames` more frames after an earlier block: frames x shift samples.
  std::vector<int16_t> more(int32_t frames) const {
    return std::vector<int16_t>(static_cast<size_t>(frames) * static_cast<size_t>(s->prm.shift_bytes / 2), 0);
  }
  int32_t write(const std::vector<int16_t>& x, int32_t status, int32_t out[3]) {
    return tonal::vad_session_write(s, x.data(), static_cast<uint32_t>(x.size() * 2), status, out);
  }
  std::string labels() const {
    std::string l;
    for (int32_t i = 0; i < s->labelled; ++i) l += tonal::vad_session_label(s, i) ? '1' : '0';
    return l;
  }
  std::vector<int16_t> read(int32_t kind, uint32_t limit = 1 << 24) {
    std::vector<int16_t> out(limit / 2 + 1);
    uint32_t got = 0;
    bool empty = false;
    EXPECT_EQ(tonal::vad_session_read(s, kind, out.data(), limit, &got, &empty), 0);
    out.resize(got / 2);
    return out;
  }
};

std::string runs(const std::string& labels) {
  std::string out;
  for (size_t i = 0; i < labels.size();) {
    size_t j = i;
    while (j < labels.size() && labels[j] == labels[i]) ++j;
    out += (out.empty() ? "" : " ") + std::string(1, labels[i]) + ":" + std::to_string(i) + "-" + std::to_string(j - 1);
    i = j;
  }
  return out;
}

// The frames' own audio: frame i's shift carries the value i.
bool audio_of_frames(const std::vector<int16_t>& got, int32_t from, int32_t to, int32_t shift) {
  if (got.size() != static_cast<size_t>(to - from + 1) * shift) return false;
  for (size_t k = 0; k < got.size(); ++k)
    if (got[k] != from + static_cast<int32_t>(k / static_cast<size_t>(shift))) return false;
  return true;
}

TEST(TonalVadEngine, ResponseTimeOutEndsTheBlockAndLaterWrites) {
  VadFixture f("vad_response_time_out = 300");
  f.script([](int32_t n) { return std::make_pair(0, n); });
  int32_t out[3] = {-1, -1, -1};
  EXPECT_EQ(f.write(f.audio(60), 1, out), 0);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(f.s->frame_count, 31);  // boundary 31 > 30 frames stops the block
  EXPECT_EQ(f.write(f.more(5), 1, out), 13);
  ASSERT_EQ(tonal::vad_session_reset(f.s), 0);
  EXPECT_EQ(f.write(f.audio(5), 1, out), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(TonalVadEngine, SilenceWaitAfterSpeechGivesResultThree) {
  VadFixture f("vad_silence_wait = 200,vad_min_speech_len = 5,vad_bos_margine = 0");
  f.script([](int32_t n) { return n < 10 ? std::make_pair(1, 2) : (n < 40 ? std::make_pair(2, n) : std::make_pair(4, n)); });
  int32_t out[3];
  EXPECT_EQ(f.write(f.audio(100), 1, out), 0);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(f.s->anchor, 40);       // the first no-speech boundary ends the speech
  EXPECT_EQ(f.s->frame_count, 61);  // 40 + 20 < 61
}

// A candidate at 100 confirmed at 130 with a begin margin of 20: frames 0-79 silence, 80-129
// speech, each store with its frames' own audio.
TEST(TonalVadEngine, BeginMarginWidensTheConfirmedSpeech) {
  VadFixture f("vad_bos_margine = 200,vad_min_speech_len = 250");  // 20 and 25 frames
  f.script([](int32_t n) {
    if (n <= 100) return std::make_pair(n == 100 ? 1 : 0, n == 100 ? 100 : 0);
    return std::make_pair(n < 130 ? 3 : 2, n < 130 ? 100 : 130);
  });
  int32_t out[3];
  ASSERT_EQ(f.write(f.audio(130), 1, out), 0);
  EXPECT_EQ(runs(f.labels()), "0:0-79 1:80-129");
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 80);
  EXPECT_EQ(out[2], 130);
  const int32_t shift = f.s->prm.shift_bytes / 2;
  EXPECT_TRUE(audio_of_frames(f.read(0), 0, 79, shift));
  EXPECT_TRUE(audio_of_frames(f.read(1), 80, 129, shift));
}

// End margin 0, minimum silence 5: speech ending at 200 is followed by a silence segment from
// the boundary 205 on, not before.
TEST(TonalVadEngine, SilenceSegmentFollowsOnceTheMinimumSilencePassed) {
  VadFixture f("vad_bos_margine = 0,vad_eos_margine = 0,vad_min_silence_len = 5,vad_min_speech_len = 5");
  f.script([](int32_t n) {
    if (n < 150) return std::make_pair(n == 149 ? 1 : 0, n == 149 ? 150 : 0);
    if (n <= 200) return std::make_pair(2, n);
    return std::make_pair(4, n == 201 ? 200 : n);  // the first no-speech status reports the end
  });
  int32_t out[3];
  ASSERT_EQ(f.write(f.audio(204), 1, out), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(f.s->labelled, 200);
  ASSERT_EQ(f.write(f.more(1), 1, out), 0);  // frame 205
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 200);
  EXPECT_EQ(out[2], 205);
  EXPECT_EQ(runs(f.labels()), "0:0-149 1:150-199 0:200-204");
}

// With an end margin the speech runs on past its end; at the last block the margin is labelled
// speech up to the frames there are, and every frame left takes silence.
TEST(TonalVadEngine, LastBlockLabelsTheEndMarginThenSilence) {
  VadFixture f("vad_bos_margine = 0,vad_eos_margine = 300,vad_min_speech_len = 5");  // 30 frames
  f.script([](int32_t n) {
    if (n < 20) return std::make_pair(n == 19 ? 1 : 0, 20);
    if (n <= 50) return std::make_pair(2, n);
    return std::make_pair(4, 50);
  });
  int32_t out[3];
  ASSERT_EQ(f.write(f.audio(60), 1, out), 0);
  EXPECT_EQ(f.s->labelled, 50);
  ASSERT_EQ(f.write(f.more(40), 2, out), 0);
  EXPECT_EQ(f.s->frame_count, 100);
  EXPECT_EQ(runs(f.labels()), "0:0-19 1:20-79 0:80-99");
  // A last block of no bytes only runs the final labelling.
  VadFixture g("vad_bos_margine = 0");
  g.script([](int32_t n) { return std::make_pair(0, n); });
  ASSERT_EQ(g.write(g.audio(40), 1, out), 0);
  EXPECT_EQ(g.s->labelled, 0);
  ASSERT_EQ(tonal::vad_session_write(g.s, nullptr, 0, 2, out), 0);
  EXPECT_EQ(g.s->frame_count, 40);
  EXPECT_EQ(runs(g.labels()), "0:0-39");
}

// A speech store of size 0 takes nothing: reading it gives 10, its frames' audio stays in the
// history (and the frames after it too, in order), so a long recording ends in 4. A full store
// gives 4; once it is read, the waiting frames follow.
TEST(TonalVadEngine, StoresOfSizeZeroAndFullStores) {
  {
    VadFixture f("vad_speech_memory_size = 0,vad_bos_margine = 0,vad_min_speech_len = 5");
    f.script([](int32_t n) { return n < 10 ? std::make_pair(n == 9 ? 1 : 0, 10) : std::make_pair(2, n); });
    int32_t out[3];
    ASSERT_EQ(f.write(f.audio(100), 1, out), 0);
    std::vector<int16_t> buf(100);
    uint32_t got = 0;
    bool empty = false;
    EXPECT_EQ(tonal::vad_session_read(f.s, 1, buf.data(), 200, &got, &empty), 10);
    EXPECT_TRUE(audio_of_frames(f.read(0), 0, 9, f.s->prm.shift_bytes / 2));  // the silence before it moved
    int32_t rc = 0;
    for (int k = 0; k < 100 && rc == 0; ++k) rc = f.write(f.more(100), 1, out);
    EXPECT_EQ(rc, 4);
  }
  {
    VadFixture f("vad_silence_memory_size = 20,vad_bos_margine = 0,vad_min_silence_len = 5,vad_min_speech_len = 5");
    f.script([](int32_t n) { return std::make_pair(0, n); });
    int32_t out[3];
    EXPECT_EQ(f.write(f.audio(60), 1, out), 4);  // 2 frames of silence store room at 8000 Hz (20 ms)
    const int32_t shift = f.s->prm.shift_bytes / 2;
    const auto first = f.read(0);
    EXPECT_TRUE(audio_of_frames(first, 0, 1, shift));
    EXPECT_TRUE(audio_of_frames(f.read(0), 2, 3, shift));  // the frames that waited
  }
}

TEST(TonalVadEngine, StatesCodesAndRefusedTypes) {
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::vad_engine* e = nullptr;
  EXPECT_EQ(tonal::vad_engine_create(nullptr, nullptr, nullptr, nullptr, &e), 3);
  EXPECT_EQ(tonal::vad_engine_create(nullptr, &d, nullptr, "vad_gmm_win_size = 50", &e), 3);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(tonal::vad_engine_create(nullptr, &d, nullptr, nullptr, &e), 0);  // a private pool
  tonal::vad_session* s = nullptr;
  ASSERT_EQ(tonal::vad_session_create(e, &s), 0);
  int32_t out[3];
  int16_t buf[400] = {};
  uint32_t got = 0;
  bool empty = false;
  EXPECT_EQ(tonal::vad_session_write(s, buf, 800, 0, out), 10);  // created, not started
  EXPECT_EQ(tonal::vad_session_stop(s), 10);
  EXPECT_EQ(tonal::vad_session_set(s, "vad_type", "model"), 0);
  EXPECT_EQ(tonal::vad_session_start(s), 3);  // no decider for "model"
  EXPECT_EQ(tonal::vad_session_set(s, "vad_type", "four_threshold"), 0);
  ASSERT_EQ(tonal::vad_session_start(s), 0);
  EXPECT_EQ(tonal::vad_session_start(s), 10);
  EXPECT_EQ(tonal::vad_session_read(s, 1, buf, 10, &got, &empty), 10);  // started, not running
  EXPECT_EQ(tonal::vad_session_set(s, "vad_bos_margine", "5"), 10);
  ASSERT_EQ(tonal::vad_session_write(s, buf, 800, 0, out), 0);
  EXPECT_EQ(s->state, 2);
  EXPECT_EQ(tonal::vad_session_read(s, 2, buf, 10, &got, &empty), 3);
  EXPECT_EQ(tonal::vad_session_write(s, buf, 3, 7, out), 3);
  EXPECT_EQ(tonal::vad_session_write(s, nullptr, 2, 1, out), 3);
  // More than the history holds: 4 and nothing processed.
  std::vector<int16_t> big(700000);
  EXPECT_EQ(tonal::vad_session_write(s, big.data(), static_cast<uint32_t>(big.size() * 2), 1, out), 4);
  EXPECT_EQ(s->frame_count, 3);
  // Stopped: a key rebuilds at once and the state stays 4.
  ASSERT_EQ(tonal::vad_session_stop(s), 0);
  ASSERT_EQ(tonal::vad_session_set(s, "vad_sample_rate", "sample_rate_16k"), 0);
  EXPECT_EQ(s->state, 4);
  EXPECT_EQ(s->input.capacity, 800);
  EXPECT_EQ(tonal::vad_session_write(s, buf, 800, 0, out), 10);
  EXPECT_EQ(tonal::vad_session_start(s), 0);
  EXPECT_EQ(tonal::vad_session_destroy(reinterpret_cast<tonal::vad_session*>(buf)), 3);
  EXPECT_EQ(tonal::vad_session_destroy(s), 0);
  EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
  EXPECT_EQ(user.released, 2);  // the refused engine's private pool and this one's
  EXPECT_TRUE(user.chunks.empty());
}

// Types 3 and 4 without a model resource fail at the first speech frame with 3.
TEST(TonalVadEngine, ModelTypesWithoutAModelFailAtTheFirstSpeechFrame) {
  VadFixture f("vad_type = four_threshold_model,vad_min_speech_len = 5");
  f.script([](int32_t n) { return n < 30 ? std::make_pair(0, n) : std::make_pair(2, n); });
  int32_t out[3];
  EXPECT_EQ(f.write(f.audio(29), 1, out), 0);
  EXPECT_EQ(f.write(f.more(5), 1, out), 3);
  EXPECT_EQ(f.s->frame_count, 30);
}

// Resource records: word 0 is the length read; offsets, lengths and the blob are checked.
TEST(TonalVadEngine, ModelResourceRecordsAreCheckedWhole) {
  const auto good = tonal_testutil::small_vad_resource();
  auto with = [&](auto change) {
    auto r = good;
    change(r);
    return r;
  };
  auto put = [](std::vector<uint8_t>& r, size_t at, uint32_t v) { std::memcpy(r.data() + at, &v, 4); };
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    int32_t code;
  } cases[] = {
      {"whole", good, 0},
      {"length below the head", with([&](auto& r) { put(r, 0, 12); }), 3},
      {"length past what was read", with([&](auto& r) { put(r, 0, static_cast<uint32_t>(r.size() - 1)); }), 3},
      {"text inside the head", with([&](auto& r) { put(r, 4, 8); }), 3},
      {"text past the end", with([&](auto& r) { put(r, 8, 0xFFFFFFF0u); }), 3},
      {"blob shorter than its head", with([&](auto& r) { put(r, 16, 1000); }), 3},
      {"blob pointing outside", with([&](auto& r) { put(r, *reinterpret_cast<const uint32_t*>(&r[12]) + 36, 0x7FFFFFFF); }), 3},
      {"text the front end refuses", tonal_testutil::vad_resource("ftr_lohifreq = 0~8000", tonal_testutil::gmm_blob({{}})), 3},
  };
  for (auto& c : cases) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    tonal::vad_engine* e = nullptr;
    EXPECT_EQ(tonal::vad_engine_create(nullptr, &d, c.record.data(), nullptr, &e), c.code) << c.name;
    if (e) {
      EXPECT_NE(e->model->front, nullptr);
      EXPECT_EQ(e->model->gmm.classes, 3);
      EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
    }
    EXPECT_TRUE(user.chunks.empty()) << c.name;
  }
}

}  // namespace tonal_vad_engine_test
