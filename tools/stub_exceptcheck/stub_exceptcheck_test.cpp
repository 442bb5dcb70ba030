/*
 * Runs the two checks on small evaluation trees built in memory and reads back the exception codes
 * they leave. Generated samples stand in for recordings, and a two-line linear model served
 * through a process-wide package manager stands in for the rejection resource. Each table row
 * builds a fresh tree, so no exception or attribute leaks from one row to the next. A check's
 * return value tells its own verdict, while the code on the node tells which exception won the
 * merge; the tests compare both, because they can differ.
 */
#include "tools/stub_exceptcheck/stub_exceptcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/control/named/named_data.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/features/score_list.h"
#include "engine/res/lexical/list_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "engine/scoring/scorecalc/testutil/scorecalc_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// A failed read and a node without an exception both give 0, so a wanted code of 0 in the tables
// means that nothing was reported.
int exception_code(DOMElement* node) {
  TException* ex = nullptr;
  return get_exception_attr(node, &ex) == 0 && ex ? ex->code() : 0;
}

// Two seconds of audio: digital silence, faint noise, or a loud 200 Hz tone with a quiet second.
std::vector<std::int16_t> audio(const char* kind) {
  std::vector<std::int16_t> s(32000, 0);
  // The fixed seed gives the same noise on each call, so the levels compared with the 30 dB
  // threshold do not vary between runs.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 3.0);
  const std::string k = kind;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (k == "noise") s[i] = static_cast<std::int16_t>(noise(rng));
    if (k == "speech") {
      // At 16 kHz the tone fills 0.5 s to 1.5 s, with noise alone on both sides, which gives the
      // detector a change of level to find. Its power is 8000 squared / 2, about 75 dB, against
      // roughly 10 dB for noise of deviation 3, so a threshold of 30 lies well between them.
      const double tone = i >= 8000 && i < 24000 ? 8000.0 * std::sin(2 * M_PI * 200.0 * i / 16000.0) : 0.0;
      s[i] = static_cast<std::int16_t>(tone + noise(rng));
    }
  }
  return s;
}

struct item_world {
  item_world() { result = w.make_node("NODE_RESULT"); }
  void record(const std::vector<std::int16_t>& samples) {
    audio_buffer* buffer = nullptr;
    alloc_pooled(&w.heap, &buffer);
    // The buffer takes a length in bytes, not samples: 32000 samples are written as 64000 bytes.
    buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)));
    put_audio_buffer(&w.heap, w.make_node("NODE_ORI_WAV"), buffer);
  }
  scorecalc_test::tree_world w;
  DOMElement* result = nullptr;
};

TEST(StubExceptcheck, SpeechLevel) {
  const std::vector<std::int16_t> silent = audio("silent"), quiet = audio("noise"), loud = audio("speech");
  EXPECT_EQ(stub_exc::speech_level(silent.data(), silent.size()), 0.0);
  EXPECT_LT(stub_exc::speech_level(quiet.data(), quiet.size()), 30.0);
  EXPECT_GT(stub_exc::speech_level(loud.data(), loud.size()), 30.0);
  EXPECT_EQ(stub_exc::speech_level(loud.data(), 100), 0.0);  // less than one block
  // A steady loud signal has no speech change for the detector: the whole recording's level.
  std::vector<std::int16_t> steady(32000);
  // A ramp from -4000 to 3800 that repeats every 40 samples, so any longer stretch has the same
  // level. Its mean squared deviation is 200 squared x (1600 - 1) / 12 = 5.33 million, about 67
  // dB, which clears the limit of 60 below.
  for (std::size_t i = 0; i < steady.size(); ++i) steady[i] = static_cast<std::int16_t>((i % 40) * 200 - 4000);
  EXPECT_GT(stub_exc::speech_level(steady.data(), steady.size()), 60.0);
}

TEST(StubExceptcheck, SilenceIsTooLittleSpeechEnergyOrNoSpeechBounds) {
  // The rows without a bounds node leave the decision to the energy alone. The faint noise row has
  // a segment and is still silence, so bounds that are not empty do not excuse a low level; the
  // empty bounds row is silence although its audio is loud.
  const struct {
    const char* what;
    const char* audio;  // nullptr: no recording node
    int bounds;         // -1 no bounds node, 0 empty bounds, 1 a segment
    int earlier;        // an exception already on the result node
    float threshold;
    int want;
  } cases[] = {
      {"speech: nothing", "speech", -1, 0, 30, 0},
      {"digital silence: silence", "silent", -1, 0, 30, 0x7001},
      {"faint noise: silence", "noise", 1, 0, 30, 0x7001},
      {"no recording node: nothing", nullptr, -1, 0, 30, 0},
      {"a level equal to the threshold raises nothing", "silent", -1, 0, 0, 0},
      {"empty speech bounds: silence", "speech", 0, 0, 30, 0x7001},
      {"a better-ranked exception stays", "silent", -1, 0x7011, 30, 0x7011},
  };
  for (const auto& c : cases) {
    item_world iw;
    paper_info_mgr* rec = iw.w.rec_paper("rec_paper", {});
    if (c.audio) iw.record(audio(c.audio));
    vad_ns::vad_endpoint bounds;
    if (c.bounds == 1) bounds.segments.push_back({3, 40});
    // An absent node and a node with empty bounds are different inputs: the first raises nothing
    // by itself, the second is silence. The node is therefore made only for 0 and 1.
    if (c.bounds >= 0) put_slot_data(&iw.w.heap, iw.w.make_node("NODE_WORKED_VAD_BOUND"), &iw.w.tree, &bounds);
    TException earlier;
    if (c.earlier) {
      earlier.set_code(c.earlier, false);
      put_exception_attr(&iw.w.heap, iw.result, &earlier);
    }
    const bool silent = c.want != 0 && c.want != c.earlier;
    // The check answers 1 when it found silence, even if a better-ranked exception kept its place.
    // In the 0x7011 row the answer is 1 while the code on the result node does not change.
    EXPECT_EQ(stub_exc::check_silence(&iw.w.tree, "rec_paper", c.threshold), silent || c.earlier ? 1 : 0) << c.what;
    EXPECT_EQ(exception_code(iw.result), c.want) << c.what;
    // The earlier exception was put on the result node only, so the paper root need not carry the
    // same code in that row.
    if (!c.earlier) {
      EXPECT_EQ(exception_code(rec->get_root()), c.want) << c.what;
    }
  }
}

// The package "en" with the off-topic model 2 x integrity - 1 (below 0 under half the words).
class off_topic_world {
 public:
  // The manager and the package hold pointers to members of this object, so it must stay where it
  // was built and outlive each check that looks the model up.
  off_topic_world() {
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
    model.set_name("offtopic_lr");
    EXPECT_EQ(model.LoadFromText("integrity\t2\nADD\t-1\n"), 0);
    en.resources["offtopic_lr"] = &model;
  }
  // The registered manager is process-wide. Clearing it keeps a later test from reaching through a
  // pointer to a destroyed object.
  ~off_topic_world() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }

  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  sres::cost_weight_res model;
};

TEST(StubExceptcheck, OffTopicBelowZeroOfTheRejectionModel) {
  const struct {
    const char* what;
    bool features;
    float integrity;
    const char* model;
    int want_result;  // check_off_topic's answer
    int want_code;
    int want_rejected;  // -1: not written
  } cases[] = {
      {"a whole reading passes", true, 0.9f, "offtopic_lr", 0, 0, 0},
      {"most words missing: off-topic", true, 0.2f, "offtopic_lr", 1, 0x7004, 1},
      {"exactly 0 passes", true, 0.5f, "offtopic_lr", 0, 0, 0},
      {"no rejection features: skipped", false, 0.2f, "offtopic_lr", -1, 0, -1},
      {"no model: skipped", true, 0.2f, "none", -1, 0, -1},
  };
  for (const auto& c : cases) {
    off_topic_world ow;
    item_world iw;
    paper_info_mgr* rec = iw.w.rec_paper("rec_paper", {});
    // The model has no weight for "time_len", so the value must depend on "integrity" alone: 0.2
    // gives 2 x 0.2 - 1 = -0.6, off-topic, and 0.5 gives exactly 0, which passes.
    eftr::score_list rej{{"time_len", {3.0f, true}}, {"integrity", {c.integrity, true}}};
    if (c.features) put_private_record(&iw.w.heap, rec->get_root(), "rej_eftr", &rej, 0, 0x101, 4, false);
    float value = -99;
    EXPECT_EQ(stub_exc::check_off_topic(&iw.w.tree, "rec_paper", "en", c.model, &value), c.want_result) << c.what;
    if (c.want_result >= 0) EXPECT_NEAR(value, 2 * c.integrity - 1, 1e-6) << c.what;
    EXPECT_EQ(exception_code(iw.result), c.want_code) << c.what;
    EXPECT_EQ(exception_code(rec->get_root()), c.want_code) << c.what;
    // The -1 survives the read only when the attribute is absent, which separates a skipped check
    // from a passed one that wrote 0.
    std::int32_t rejected = -1;
    get_ref_attr(&iw.w.tree, iw.w.tree.current_item(), "is_rejected", &rejected, &iw.w.heap);
    EXPECT_EQ(rejected, c.want_rejected) << c.what;
  }
}

// Silence outranks an off-topic verdict: 0x7004 never replaces 0x7001.
TEST(StubExceptcheck, SilenceOutranksOffTopic) {
  off_topic_world ow;
  item_world iw;
  paper_info_mgr* rec = iw.w.rec_paper("rec_paper", {});
  eftr::score_list rej{{"integrity", {0.1f, true}}};
  put_private_record(&iw.w.heap, rec->get_root(), "rej_eftr", &rej, 0, 0x101, 4, false);
  iw.record(audio("silent"));
  // Silence goes first, so the second check meets an exception already in place. Integrity 0.1
  // gives -0.8, so it still answers 1, yet the item keeps 0x7001.
  EXPECT_EQ(stub_exc::check_silence(&iw.w.tree, "rec_paper", 30), 1);
  EXPECT_EQ(stub_exc::check_off_topic(&iw.w.tree, "rec_paper", "en", "offtopic_lr"), 1);
  EXPECT_EQ(exception_code(iw.result), 0x7001);
}

}  // namespace
