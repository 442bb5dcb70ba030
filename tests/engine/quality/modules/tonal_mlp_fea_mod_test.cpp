// The network module over stored speech frames: ten frames a window, the rest of a run marked used,
// the averages of the three outputs at the final step, a recording without speech frames, a reset,
// and a chain without a network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/quality/modules/tonal_mlp_fea_mod.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/quality/testutil/statistics.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"

namespace {

// An engine with the small detector model and a seeded network, and one running instance whose
// chain is the network module alone.
struct NetChain {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  dnnblob::net_desc net = tonal_testutil::snr_network();
  std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  std::vector<uint8_t> network = tonal_testutil::image_record(dnnblob::blob(net));
  uint32_t empty = 4;
  void* resources[4] = {model.data(), &empty, &empty, network.data()};
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  std::vector<float> frames = dnnblob::frames(net, 80, 4);
  int32_t stored = 0;

  explicit NetChain(int32_t count = 4) : desc(tonal_testutil::chunk_desc(&user)) {
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, count, "tonal_modules = TonalMlpFeaModEx"), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
  }
  ~NetChain() {
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  tonal::module_block* module() { return i->chain.modules[0]; }
  tonal::mlp_fea_mod* state() { return tonal_testutil::module_at<tonal::mlp_fea_mod>(i, 0); }
  // Stores the next n frames as speech frames and runs the module.
  int32_t store_and_run(int32_t n) {
    for (int32_t k = 0; k < n; ++k, ++stored)
      EXPECT_EQ(tonal::frames_append(&i->signal.speech_frames, i->owner, frames.data() + 39 * stored), 0);
    return module()->run(module());
  }
  std::vector<double> reference(int32_t first_frame) { return dnnblob::reference_outputs(net, frames.data() + 39 * first_frame); }
  const float* averages() { return tonal_testutil::statistics_of(i).network_averages; }
};

TEST(TonalMlpFeaMod, WindowsOfTenFramesAndTheirAverages) {
  // Stored frames per run, the first frame of every window run, in order, and the next frame to
  // use (a run of fewer than ten new frames leaves them waiting).
  struct Case {
    const char* name;
    std::vector<int32_t> runs;
    std::vector<int32_t> windows;
    int32_t next;
  } cases[] = {
      {"25 frames give two windows, 5 never used", {25, 5}, {0, 10}, 25},
      {"one window of a run is flushed alone", {12, 13}, {0, 12}, 25},
      {"nine frames wait for more", {9, 1}, {0}, 10},
      {"five windows over two batches", {50}, {0, 10, 20, 30, 40}, 50},
      {"the rest of a run is never used", {25, 10}, {0, 10, 25}, 35},
  };
  for (const Case& c : cases) {
    NetChain ch;
    ASSERT_EQ(tonal::start(ch.i), 0);
    for (int32_t n : c.runs) ASSERT_EQ(ch.store_and_run(n), 0) << c.name;
    EXPECT_EQ(ch.state()->windows, static_cast<int32_t>(c.windows.size())) << c.name;
    EXPECT_EQ(ch.state()->next, c.next) << c.name;
    ASSERT_EQ(ch.module()->final(ch.module()), 0);
    double want[3] = {};
    for (int32_t first : c.windows) {
      const std::vector<double> r = ch.reference(first);
      for (int k = 0; k < 3; ++k) want[k] += r[k] / static_cast<double>(c.windows.size());
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ch.averages()[k], want[k], 1.0 / 128) << c.name << " " << k;
  }
}

TEST(TonalMlpFeaMod, NoSpeechFramesLeaveTheAveragesAtZeroAndResetStartsOver) {
  NetChain ch;
  ASSERT_EQ(tonal::start(ch.i), 0);
  ASSERT_EQ(ch.store_and_run(0), 0);
  ASSERT_EQ(ch.module()->final(ch.module()), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ch.averages()[k], 0.0f);

  ASSERT_EQ(ch.store_and_run(20), 0);
  EXPECT_EQ(ch.state()->windows, 2);
  ASSERT_EQ(ch.module()->reset(ch.module()), 0);
  EXPECT_EQ(ch.state()->windows, 0);
  EXPECT_EQ(ch.state()->next, 0);
  EXPECT_EQ(ch.state()->sums[0], 0.0f);
  EXPECT_EQ(ch.state()->outputs, nullptr);
}

TEST(TonalMlpFeaMod, AChainWithoutANetworkFailsToStart) {
  NetChain ch(1);
  EXPECT_EQ(tonal::start(ch.i), 5);
}

}  // namespace
