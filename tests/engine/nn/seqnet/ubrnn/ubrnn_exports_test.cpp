// Block-RNN networks through the exports of both library builds: frames pushed one by one,
// flushed and waited for, against the double-precision oracle of the dequantised network; the
// window and output size of a started handle; networks refused at start.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports_library.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

using seqnet_test::library;

// Builds n rows of width values from a linear congruential generator whose unsigned arithmetic
// wraps modulo 2^32, so a seed gives the same frames to the network under test and to its
// reference. The low nine bits are shifted away because they repeat with short periods. Values run
// from -2.0 to 1.998 in steps of 0.002: seed 0 first gives s = 12345, 12345 >> 9 = 24, and 24 /
// 500 - 2 = -1.952.
std::vector<std::vector<float>> frames_of(int n, int width, unsigned seed) {
  std::vector<std::vector<float>> f(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(width)));
  unsigned s = seed;
  for (auto& frame : f)
    for (float& v : frame) {
      s = s * 1103515245u + 12345u;
      v = static_cast<float>((s >> 9) % 2000) / 500.0f - 2.0f;
    }
  return f;
}

// Runs each length on a fresh handle, so no history of one length reaches the next, and allows
// 1e-4 between the float pass and the double-precision reference.
TEST(SeqnetBlockRnn, FloatFormFollowsTheNetworkInBothBuilds) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  for (const char* file : seqnet_test::k_builds) {
    if (!seqnet_test::runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr);
    // 78 frames: a window at super-frame 14 and 19 and a short last super-frame; 23 frames: the
    // flush alone.
    for (int frames : {78, 23, 80, 60}) {
      SCOPED_TRACE(frames);
      SeqnetHandle h = lib.handle(net.holder(), MLP_RES_UBRNN, "MLP_USE_FLOAT", {{"seqnet_param_is_softmax", "0"}});
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(lib.wind(h), 4);
      EXPECT_EQ(lib.outputs(h), 3);
      // The row width of 8 has to agree with the network's feature width; the test that sets
      // fea_dim to 120 makes rows of 120. The length doubles as the seed, so each length has its
      // own input.
      const auto in = frames_of(frames, 8, static_cast<unsigned>(frames));
      const auto out = lib.run(h, in, 3);
      const auto want = netblob::ubrnn_reference(*net.record(), in);
      // The bounds come from the reference, so out must hold at least as many rows and values.
      for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t k = 0; k < want[i].size(); ++k) ASSERT_NEAR(out[i][k], want[i][k], 1e-4) << i << " " << k;
      EXPECT_EQ(lib.stop(h), 0);
      lib.destroy(h);
    }
  }
}

TEST(SeqnetBlockRnn, FixedPointFormsAreBitExactInBothBuilds) {
  // The first output layer has to hold the joined parts in the form's own width: two 175-byte
  // parts take 350 bytes, which fit the 352 of the 8-bit form. The wide flag selects the matching
  // integer reference.
  const struct {
    const char* use;
    int dense0_in;
    bool wide;
  } forms[] = {{"MLP_USE_8BIT", 352, false}, {"MLP_USE_16BIT", 600, true}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.use);
    // The shape is filled in before the record is built from it, and one record then serves both
    // builds.
    netblob::ubrnn_shape shape;
    shape.dense0_in = form.dense0_in;
    shape.int8_range = 16;
    shape.int8_exponent = 4;
    shape.seed = 8;
    netblob::ubrnn_record net{shape};
    int builds = 0;
    for (const char* file : seqnet_test::k_builds) {
      if (!seqnet_test::runnable(file)) continue;
      SCOPED_TRACE(file);
      library lib(file);
      ASSERT_NE(lib.lib, nullptr);
      for (int frames : {78, 23}) {
        SCOPED_TRACE(frames);
        SeqnetHandle h = lib.handle(net.holder(), MLP_RES_UBRNN, form.use, {{"seqnet_param_is_softmax", "0"}});
        ASSERT_NE(h, nullptr);
        const auto in = frames_of(frames, 8, static_cast<unsigned>(frames) + 1);
        const auto out = lib.run(h, in, 3);
        // Equal to the integer reference in each build, so the builds equal each other.
        EXPECT_EQ(out, netblob::ubrnn_fixed_reference(*net.record(), in, form.wide));
        EXPECT_EQ(lib.stop(h), 0);
        lib.destroy(h);
      }
      ++builds;
    }
    // Builds that cannot run here are skipped, so without this count the test could pass with
    // nothing compared.
    EXPECT_GE(builds, 1);
  }
}

// Each refusal must come from start with the same code, 17016, while create succeeds and the
// refused handle can still be destroyed without a stop.
TEST(SeqnetBlockRnn, NetworksThatDoNotFitAreRefused) {
  library lib(seqnet_test::k_builds[0]);
  ASSERT_NE(lib.lib, nullptr);
  // Each case changes one thing in an otherwise default network, so a refusal can be put down to
  // that change.
  const struct {
    const char* what;
    netblob::ubrnn_shape shape;
    bool no_backward;
  } cases[] = {
      {"a super-frame of 2 frames", [] { netblob::ubrnn_shape s; s.b = 2; return s; }(), false},
      {"one output layer", [] { netblob::ubrnn_shape s; s.dense_out = {}; return s; }(), false},
      {"output layer 0 narrower than the joined parts", [] { netblob::ubrnn_shape s; s.dense0_in = 8; return s; }(), false},
      {"no backward layer", netblob::ubrnn_shape{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    netblob::ubrnn_record net{c.shape};
    // This change is made on the built record, and must come before start is handed the network.
    if (c.no_backward) net.record()->layers->backward = 0;
    SeqnetHandle h = nullptr;
    // The handle is created and started by hand because the test needs the code that start
    // returns.
    ASSERT_EQ(lib.create(&h), 0);
    SeqnetResEntry e{net.holder(), MLP_RES_UBRNN};
    EXPECT_EQ(lib.start(h, &e, 1), 17016);
    lib.destroy(h);
  }
  SeqnetHandle h = nullptr;
  ASSERT_EQ(lib.create(&h), 0);
  // Output layer 0 narrower than two 175-byte parts: the float form starts, the 8-bit one does not.
  {
    netblob::ubrnn_record narrow{netblob::ubrnn_shape{}};
    SeqnetHandle f = lib.handle(narrow.holder(), MLP_RES_UBRNN, "MLP_USE_FLOAT");
    EXPECT_NE(f, nullptr);
    lib.destroy(f);
    // Same network as the float handle above; only the use type differs, and it is set before
    // start because start is where the fit is judged.
    SeqnetHandle q = nullptr;
    ASSERT_EQ(lib.create(&q), 0);
    ASSERT_EQ(lib.set(q, "seqnet_param_mlp_use_type", "MLP_USE_8BIT"), 0);
    SeqnetResEntry e{narrow.holder(), MLP_RES_UBRNN};
    EXPECT_EQ(lib.start(q, &e, 1), 17016);
    lib.destroy(q);
  }
  // The holder exists but carries a null pointer, so start has to notice that and refuse instead
  // of reading through it.
  sres::nnblob::network_holder empty{nullptr, 12};
  SeqnetResEntry e{&empty, MLP_RES_UBRNN};
  EXPECT_EQ(lib.start(h, &e, 1), 17016);
  lib.destroy(h);
}

}  // namespace
namespace {
TEST(SeqnetBlockRnn, FlushAfterTheLastWholeSuperFrameWasDecoded) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  library lib(seqnet_test::k_builds[0]);
  SeqnetHandle h = lib.handle(net.holder(), MLP_RES_UBRNN, "MLP_USE_FLOAT");
  ASSERT_NE(h, nullptr);
  // 40 frames are ten whole groups of the window of 4 that the float test reads for this shape, so
  // no short group is left for the flush.
  const auto in = frames_of(40, 8, 9);
  std::vector<std::vector<float>> out(in.size(), std::vector<float>(3, -99.0f));
  std::vector<void*> records(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) lib.push(h, in[i].data(), out[i].data(), &records[i]);
  // Gives the handle time to work through the pushed frames, so that the flush finds nothing new
  // to decode; each wait must still return 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  lib.flush(h);
  for (void* r : records) EXPECT_EQ(lib.wait(h, r, 3000), 1);
  lib.stop(h);
  lib.destroy(h);
}
}  // namespace
namespace {
// A flushed handle takes more frames as a new run, whether or not the flushed frames were waited
// for first: every frame is answered, and the new run's outputs are those of the same run after
// an explicit reset that keeps the history.
TEST(SeqnetBlockRnn, FramesPushedAfterAFlushAreANewRun) {
  netblob::ubrnn_shape shape;
  shape.fea_dim = 120;
  netblob::ubrnn_record net{shape};
  library lib(seqnet_test::k_builds[0]);
  ASSERT_NE(lib.lib, nullptr);
  // The pairs mix short and long runs in both orders. In the last two, the second run is pushed
  // while records of the first are still waiting to be collected.
  const struct {
    int first, second;
    bool wait_between;
  } cases[] = {{30, 30, true}, {40, 23, true}, {78, 40, true}, {23, 78, true}, {30, 30, false}, {78, 23, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    // Different seeds keep the runs apart even at equal lengths such as 30 and 30, so answers left
    // from the first cannot pass for the second.
    const auto a = frames_of(c.first, 120, 3);
    const auto b = frames_of(c.second, 120, 4);
    // Waits with a time limit, so that a lost frame fails here rather than hanging the test.
    auto push_all = [&](SeqnetHandle h, const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                        std::vector<void*>& records) {
      // Both vectors get their full size before the first push, since push receives addresses
      // inside them: they must not be resized or destroyed until the waits are done. The -99 fill
      // makes a row written in one run but not in the other show up as a difference.
      out.assign(in.size(), std::vector<float>(3, -99.0f));
      records.assign(in.size(), nullptr);
      for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(lib.push(h, in[i].data(), out[i].data(), &records[i]), 0);
      EXPECT_EQ(lib.flush(h), 0);
    };
    auto wait_all = [&](SeqnetHandle h, const std::vector<void*>& records) {
      int answered = 0;
      // Counts answers by summing, which relies on wait returning 1 for an answered frame.
      for (void* r : records) answered += lib.wait(h, r, 10000);
      EXPECT_EQ(answered, static_cast<int>(records.size()));
    };
    // Waits before returning, so the local buffers are no longer awaited when they leave this
    // scope.
    auto run = [&](SeqnetHandle h, const std::vector<std::vector<float>>& in) {
      std::vector<std::vector<float>> out;
      std::vector<void*> records;
      push_all(h, in, out, records);
      wait_all(h, records);
      return out;
    };
    SeqnetHandle h = lib.handle(net.holder(), MLP_RES_UBRNN, "MLP_USE_FLOAT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_NE(h, nullptr);
    // The first run keeps its own buffers and records because its frames may still be pending when
    // the second is pushed.
    std::vector<std::vector<float>> first_out, second;
    std::vector<void*> first_records, second_records;
    push_all(h, a, first_out, first_records);
    if (c.wait_between) wait_all(h, first_records);
    push_all(h, b, second, second_records);
    if (!c.wait_between) wait_all(h, first_records);
    wait_all(h, second_records);
    SeqnetHandle g = lib.handle(net.holder(), MLP_RES_UBRNN, "MLP_USE_FLOAT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_NE(g, nullptr);
    // The reference handle must run a first, although its outputs are dropped: the reset keeps the
    // history, so the outputs for b depend on what came before.
    run(g, a);
    lib.reset(g);
    // Exact equality is fair here, as both handles run the same form of the same network in the
    // same build.
    EXPECT_EQ(second, run(g, b));
    EXPECT_EQ(lib.stop(h), 0);
    EXPECT_EQ(lib.stop(g), 0);
    lib.destroy(h);
    lib.destroy(g);
  }
}
}  // namespace
