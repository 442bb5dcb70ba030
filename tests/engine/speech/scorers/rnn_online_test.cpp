// The online block-RNN scorer over the build's libseqnet.so with a block-RNN record of
// tools/netblob: the produced counter's steps, short runs, stop before and after the last frame,
// the use type, refused resources and a library that did not load.
#include "engine/speech/scorers/rnn_online.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/nn/seqnet/seqnet_api.h"
#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

using rnn_online_ns::rnn_online;
using rnn_online_ns::seqnet_lib;

// An online network resource over a block-RNN record.
class online_res final : public sres::dbn_res_i {
 public:
  explicit online_res(netblob::ubrnn_record* net) : net_(net) {}
  void* head_text_2() override { return nullptr; }
  void* head_text_1() override { return nullptr; }
  void* get_data() override { return net_->holder(); }
  std::int32_t get_data_size() override { return static_cast<std::int32_t>(sizeof(sres::nnblob::network_holder)); }
  const std::int16_t* get_id_map() override { return nullptr; }
  const float* get_values() override { return net_->record()->layers->pri; }
  std::int32_t get_id_count() override { return 0; }
  std::int32_t get_fea_dim() override { return net_->shape().fea_dim; }
  std::int32_t get_hidden_size() override { return 0; }
  std::int32_t get_output_size() override { return net_->shape().n; }
  std::int32_t get_window_size() override { return window; }
  std::int32_t get_mutil_frame() override { return 1; }
  std::int32_t get_task_delay() override { return task_delay; }
  std::int32_t get_task_step() override { return task_step; }
  std::int32_t get_use_type() override { return use_type; }
  int window = 4, task_delay = 15, task_step = 5, use_type = 0;

 private:
  netblob::ubrnn_record* net_;
};

// The build's library, initialised for the test program.
seqnet_lib& library() {
  static seqnet_lib lib;
  static const bool ready = [] {
    if (lib.load((std::string(VEK_ENGINE_HOME) + "/bin/seqnet.dll").c_str()) != 0) return false;
    return lib.initialize_entry() && lib.initialize_entry()(nullptr) == 0;
  }();
  EXPECT_TRUE(ready);
  return lib;
}

std::vector<std::vector<float>> frames_of(int n, unsigned seed) {
  std::vector<std::vector<float>> f(static_cast<std::size_t>(n), std::vector<float>(8));
  for (auto& frame : f)
    for (float& v : frame) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<float>((seed >> 9) % 2000) / 500.0f - 2.0f;
    }
  return f;
}

std::string use_type_of(const rnn_online& s) {
  char buf[64] = {};
  auto get = library().fn<decltype(&SeqnetParameterGet)>(seqnet_lib::parameter_get);
  get(s.handle(), "seqnet_param_mlp_use_type", buf, sizeof buf);
  return buf;
}

TEST(RnnOnline, TheCounterMovesInStepsAndAllAtTheLastFrame) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  // task_delay 15, task_step 5 (the block RNN's window and step): a ring of 60 frames, waits of 20.
  auto steps = [](int frames) {
    std::vector<int> c;
    for (int n = 1; n <= frames; ++n) c.push_back(n == frames ? frames : n < 60 ? 0 : 20 * ((n - 60) / 20 + 1));
    return c;
  };
  const struct {
    const char* what;
    int frames;
    std::vector<int> counter;  // after each frame
  } cases[] = {
      {"98 frames: 20 at frame 60, 40 at 80, all at the last", 98, steps(98)},
      {"a run shorter than the ring", 23, steps(23)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    online_res res(&net);
    rnn_online s(&library());
    ASSERT_EQ(s.load_res(&res), 0);
    ASSERT_EQ(s.start(), 0);
    const auto in = frames_of(c.frames, static_cast<unsigned>(c.frames));
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(3, -99.0f));
    int produced = 0;
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_EQ(s.process_frame(in[static_cast<std::size_t>(i)].data(), out[static_cast<std::size_t>(i)].data(), &produced, 0,
                                i == c.frames - 1),
                0);
      EXPECT_EQ(produced, c.counter[static_cast<std::size_t>(i)]) << "frame " << i + 1;
    }
    EXPECT_TRUE(s.finished());
    const auto want = netblob::ubrnn_reference(*net.record(), in);
    for (std::size_t i = 0; i < want.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i][k], want[i][k], 1e-4) << i;
    const int pushed = s.frames_pushed();
    EXPECT_EQ(s.stop(), 0);
    EXPECT_EQ(s.frames_pushed(), pushed);  // nothing more after the last frame
    EXPECT_EQ(s.unload_res(), 0);
    EXPECT_EQ(s.handle(), nullptr);
  }
}

TEST(RnnOnline, TheCounterOverALibraryThatAnswersAtOnce) {
  // task_delay 2, task_step 1: a ring of 8 frames, waits of 4.
  static seqnet_lib fake;
  if (fake.load_count() == 0) ASSERT_EQ(fake.load(FAKE_SEQNET_PATH), 0);
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  online_res res(&net);
  res.task_delay = 2;
  res.task_step = 1;
  rnn_online s(&fake);
  ASSERT_EQ(s.load_res(&res), 0);
  ASSERT_EQ(s.start(), 0);
  const std::vector<int> counter = {0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 18};
  std::vector<float> frame(8, 1.0f), out(18 * 3, 0.0f);
  int produced = 0;
  for (int i = 0; i < 18; ++i) {
    ASSERT_EQ(s.process_frame(frame.data(), &out[static_cast<std::size_t>(i) * 3], &produced, 0, i == 17), 0);
    EXPECT_EQ(produced, counter[static_cast<std::size_t>(i)]) << "frame " << i + 1;
  }
  EXPECT_EQ(s.stop(), 0);
  EXPECT_EQ(s.unload_res(), 0);
  // A task that does not complete ends the run.
  rnn_online t(&fake);
  ASSERT_EQ(t.load_res(&res), 0);
  ASSERT_EQ(t.start(), 0);
  produced = 0;
  for (int i = 0; i < 7; ++i) ASSERT_EQ(t.process_frame(frame.data(), out.data(), &produced, 0, false), 0);
  frame[0] = std::nanf("");
  EXPECT_EQ(t.process_frame(frame.data(), out.data(), &produced, 0, false), 0);  // frame 8 waits for 1-4
  std::vector<float> bad(8, std::nanf(""));
  for (int i = 0; i < 3; ++i) t.process_frame(frame.data(), out.data(), &produced, 0, false);
  EXPECT_EQ(t.process_frame(bad.data(), out.data(), &produced, 0, false), static_cast<int>(0x80000000u));  // 5-8
  t.unload_res();
}

TEST(RnnOnline, StopBeforeTheLastFramePushesOneZeroFrameAndWaitsForAll) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  online_res res(&net);
  rnn_online s(&library());
  ASSERT_EQ(s.load_res(&res), 0);
  ASSERT_EQ(s.start(), 0);
  const auto in = frames_of(71, 4);
  std::vector<std::vector<float>> out(in.size(), std::vector<float>(3, -99.0f));
  int produced = 0;
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(s.process_frame(in[i].data(), out[i].data(), &produced, 0, false), 0);
  EXPECT_EQ(produced, 20);
  EXPECT_EQ(s.stop(), 0);
  EXPECT_EQ(s.frames_pushed(), 72);
  EXPECT_EQ(s.frames_waited(), 72);
  for (const auto& o : out) EXPECT_NE(o[0], -99.0f);  // every task wrote before stop returned
  EXPECT_EQ(s.unload_res(), 0);
  rnn_online none(&library());
  EXPECT_EQ(none.stop(), 0);  // no handle
  float f[8] = {}, o[3] = {};
  EXPECT_EQ(none.process_frame(f, o, &produced, 0, false), 17);
}

TEST(RnnOnline, UseTypesAndRefusedResources) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  {
    online_res res(&net);
    rnn_online s(&library());
    ASSERT_EQ(s.load_res(&res), 0);
    EXPECT_EQ(use_type_of(s), "MLP_USE_FLOAT");
    s.unload_res();
    res.use_type = 4;  // no use type is set: the handle's stays unset
    rnn_online t(&library());
    ASSERT_EQ(t.load_res(&res), 0);
    EXPECT_EQ(use_type_of(t), "MLP_USE_UNKNOWN");
    t.unload_res();
  }
  const struct {
    const char* what;
    int window, delay, step;
  } refused[] = {{"task_delay 0", 4, 0, 0}, {"window 0", 0, 15, 5}, {"task_step above task_delay", 4, 2, 3}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    online_res res(&net);
    res.window = c.window;
    res.task_delay = c.delay;
    res.task_step = c.step;
    rnn_online s(&library());
    EXPECT_EQ(s.load_res(&res), 1281);
    EXPECT_EQ(s.handle(), nullptr);
  }
  rnn_online s(&library());
  EXPECT_EQ(s.load_res(nullptr), 1294);
  seqnet_lib unloaded;
  rnn_online u(&unloaded);
  online_res res(&net);
  EXPECT_EQ(u.load_res(&res), 48);
  EXPECT_EQ(u.start(), 48);
  EXPECT_EQ(u.unload_res(), 48);
}

}  // namespace
