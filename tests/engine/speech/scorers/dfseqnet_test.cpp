// The GPU block-RNN scorer over the engine home's libmlp.so and libres.so (the processor's
// manager, GPU number -1) with a seeded network of tools/netblob: the produced counter's steps,
// the frame addresses into the scorer's blocks against librnn.so run block by block, stop before
// and after the last frame, the manager made once per process, GPU numbers without an
// accelerator and libraries that did not load.
#include "engine/speech/scorers/dfseqnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/bindings/rnn_lib.h"
#include "engine/speech/bindings/seqnet_gpu_lib.h"
#include "engine/speech/scorers/seqnet_gpu_res_mngr.h"
#include "tests/engine/speech/scorers/testutil/blob_resource.h"

namespace dfseqnet_scorer_test {

using dfseqnet_ns::dfseqnet;
using dfseqnet_ns::seqnet_gpu_lib;
using dfseqnet_ns::seqnet_gpu_res_lib;
using dfseqnet_ns::seqnet_gpu_res_mngr;
using scorer_test::blob_res;

blob_res& model() {
  static blob_res res;
  return res;
}
sres::dbn_res_i* find_model() { return &model(); }

// The test's managers: the processor's (whatever number), one for GPU 0, one without res.dll.
seqnet_gpu_res_mngr& cpu_mngr(int) {
  static seqnet_gpu_res_mngr m(&scorer_test::binding<seqnet_gpu_res_lib>(), -1, &find_model);
  return m;
}
seqnet_gpu_res_mngr& gpu0_mngr(int) {
  static seqnet_gpu_res_mngr m(&scorer_test::binding<seqnet_gpu_res_lib>(), 0, &find_model);
  return m;
}
seqnet_gpu_res_mngr& absent_mngr(int) {
  static seqnet_gpu_res_mngr m(&scorer_test::binding<seqnet_gpu_res_lib, false>(), -1, &find_model);
  return m;
}

using scorer_test::frames_of;

// librnn.so over the same blocks, the history carried, the last block padded with zeros.
std::vector<std::vector<float>> by_blocks(blob_res& res, const std::vector<std::vector<float>>& in) {
  auto& lib = scorer_test::binding<rnn_ns::rnn_lib>();
  std::uint64_t h = 0;
  EXPECT_EQ(lib.create_fn()(&h, res.get_data()), 0);
  std::vector<std::vector<float>> out;
  for (std::size_t b = 0; b < in.size(); b += 4) {
    std::vector<float> block(32, 0.0f), rows(32);
    for (std::size_t i = 0; i < 4 && b + i < in.size(); ++i) std::memcpy(block.data() + 8 * i, in[b + i].data(), 32);
    EXPECT_EQ(lib.transform_fn()(h, block.data(), rows.data(), b == 0), 0);
    for (std::size_t i = 0; i < 4 && b + i < in.size(); ++i) out.emplace_back(rows.begin() + static_cast<long>(8 * i), rows.begin() + static_cast<long>(8 * i + 8));
  }
  lib.destroy_fn()(h);
  return out;
}

struct gpu_run {
  dfseqnet s{&scorer_test::binding<seqnet_gpu_lib>(), &cpu_mngr};
  std::vector<float*> frames, blocks;
  int produced = 0;
  ~gpu_run() {
    s.stop();
    s.unload_res();
    for (float* b : blocks) dfseqnet_ns::free_block(b);
  }
};

TEST(DfseqnetScorer, TheCounterMovesEveryBlockOnceTheRingIsFullAndAllAtTheLastFrame) {
  blob_res res;  // window 4, task_delay 2, task_step 1: a ring of 8 frames, waits of 4
  gpu_run r;
  ASSERT_EQ(r.s.load_res(&res, -1), 0);
  EXPECT_EQ(r.s.pair().kind, 13);
  ASSERT_EQ(r.s.start(), 0);
  const auto in = frames_of(18, 3);
  std::vector<int> produced;
  for (int i = 0; i < 18; ++i) {
    ASSERT_EQ(r.s.process_frame(in[static_cast<std::size_t>(i)].data(), &r.frames, &r.blocks, &r.produced, 0, i == 17), 0);
    produced.push_back(r.produced);
  }
  const std::vector<int> want = {0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 18};
  EXPECT_EQ(produced, want);
  ASSERT_EQ(r.frames.size(), 18u);
  EXPECT_EQ(r.blocks.size(), 5u);
  EXPECT_EQ(r.frames[17], r.blocks[4] + 8);  // the last block gives two frames
  const auto ref = by_blocks(res, in);
  for (std::size_t i = 0; i < 18; ++i)
    EXPECT_EQ(std::vector<float>(r.frames[i], r.frames[i] + 8), ref[i]) << i;
  EXPECT_TRUE(r.s.finished());
  EXPECT_EQ(r.s.stop(), 0);
  EXPECT_EQ(r.s.frames(), 18);  // nothing pushed after the last frame
}

TEST(DfseqnetScorer, StopBeforeTheLastFrameClosesTheBlockWithZeros) {
  for (int fed : {6, 8}) {
    SCOPED_TRACE(fed);
    blob_res res;
    gpu_run r;
    ASSERT_EQ(r.s.load_res(&res, -1), 0);
    ASSERT_EQ(r.s.start(), 0);
    const auto in = frames_of(fed, 4);
    for (const auto& f : in) ASSERT_EQ(r.s.process_frame(f.data(), &r.frames, &r.blocks, &r.produced, 0, false), 0);
    EXPECT_EQ(r.s.stop(), 0);
    // A block of its own (freed by the scorer; AddressSanitizer sees a second free or a leak).
    EXPECT_EQ(r.s.frames(), fed == 6 ? 8 : 12);
    EXPECT_EQ(r.s.waited(), r.s.frames());
    EXPECT_EQ(r.blocks.size(), static_cast<std::size_t>(fed / 4));
    EXPECT_TRUE(r.frames.empty() || fed == 8);
  }
}

TEST(DfseqnetScorer, RefusalsNoAcceleratorAndMissingLibraries) {
  pexapi_test::test_log log;
  {
    gpu_run r;
    float f[8] = {};
    EXPECT_EQ(r.s.process_frame(f, &r.frames, &r.blocks, &r.produced, 0, false), 17);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.s.stop(), 0);
    EXPECT_EQ(r.s.load_res(nullptr, -1), 1294);
  }
  const struct {
    const char* what;
    int window, delay, step;
  } refused[] = {{"task_delay 0", 4, 0, 0}, {"window_size 0", 0, 2, 1}, {"task_step past task_delay", 4, 2, 3}, {"window_size 8", 8, 2, 1}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    blob_res res;
    res.window = c.window;
    res.task_delay = c.delay;
    res.task_step = c.step;
    gpu_run r;
    EXPECT_EQ(r.s.load_res(&res, -1), 1281);
    EXPECT_EQ(r.s.handle(), nullptr);
  }
  blob_res res;
  {
    dfseqnet s(&scorer_test::binding<seqnet_gpu_lib>(), &gpu0_mngr);
    EXPECT_EQ(s.load_res(&res, 0), 48);
    EXPECT_EQ(s.load_res(&res, 0), 48);  // the manager stays without an accelerator
    EXPECT_NE(log.text().find("seqnet_gpu::load_res no accelerator for gpu 0"), std::string::npos) << log.text();
  }
  {
    dfseqnet s(&scorer_test::binding<seqnet_gpu_lib>(), &absent_mngr);
    EXPECT_EQ(s.load_res(&res, -1), 48);
    EXPECT_NE(log.text().find("nonexistent-engine-bin\\res.dll\" is failed!"), std::string::npos) << log.text();
  }
  {
    dfseqnet s(&scorer_test::binding<seqnet_gpu_lib, false>(), &cpu_mngr);
    EXPECT_EQ(s.load_res(&res, -1), 48);
    EXPECT_EQ(s.start(), 48);
    EXPECT_NE(log.text().find("seqnet_gpu::start loading \""), std::string::npos);
  }
  EXPECT_NE(log.text().find("seqnet_gpu::process_frame instance is NULL, please start first!"), std::string::npos);
  EXPECT_NE(log.text().find("seqnet_gpu::load_res rnn res is NULL"), std::string::npos);
}

TEST(DfseqnetScorer, TheProcessManagerIsMadeOnceWithTheFirstNumber) {
  seqnet_gpu_res_mngr::set_model_finder(&find_model);
  seqnet_gpu_res_mngr& first = seqnet_gpu_res_mngr::instance(-1);
  seqnet_gpu_res_mngr& second = seqnet_gpu_res_mngr::instance(3);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.gpu(), -1);
  EXPECT_TRUE(second.created());
}

}  // namespace dfseqnet_scorer_test
