// LSTM networks through the exports of both library builds, loaded from the engine home's bin
// folder: frames pushed one by one, flushed and waited for, against the fixtures' oracles (double
// precision for the float form, the integer rules for the 8-bit form).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports_library.h"
#include "platform/win/cpuid.h"
#include "tools/seqnetfix/reference.h"
#include "tools/seqnetfix/seqnetfix.h"

namespace {

using seqnet_test::library;

seqnetfix::frames_t stream_frames(int n, int width, unsigned seed, int zero_frame = -1) {
  seqnetfix::frames_t f(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(width)));
  unsigned s = seed;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < width; ++k) {
      s = s * 1103515245u + 12345u;
      f[i][k] = i == zero_frame ? 0.0f : static_cast<float>((s >> 9) % 2000) / 500.0f - 2.0f;
    }
  return f;
}

using seqnet_test::k_builds;
using seqnet_test::runnable;

TEST(SeqnetLstm, FloatFormFollowsTheNetworkEquations) {
  struct {
    const char* what;
    seqnetfix::net_shape shape;
    int zero_frame;
  } const cases[] = {
      {"two recurrent and two fully connected layers", seqnetfix::net_shape{}, -1},
      {"one fully connected layer, linear", seqnetfix::net_shape{3, 16, 3, 4, {32, 32}, {32, 32}, {12}, false, false, 5}, -1},
      {"CTC with an all-zero frame", seqnetfix::net_shape{10, 16, 3, 4, {32}, {32}, {16, 4}, false, false, 9}, 4},
  };
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.what);
      seqnetfix::fixture fix(c.shape);
      const seqnet::IvecRes* iv = fix.ivec(3);
      SeqnetHandle h = lib.handle(fix.net(), "MLP_USE_FLOAT", {}, iv);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(lib.wind(h), 3);
      EXPECT_EQ(lib.outputs(h), 4);
      const auto frames = stream_frames(8, 16, 11, c.zero_frame);
      const auto got = lib.run(h, frames, 4);
      const auto want = seqnetfix::float_reference(*fix.net(), frames, nullptr, iv);
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (want[i].empty()) {
          EXPECT_EQ(got[i][0], -99.0f) << "frame " << i << " has no output of its own";
          continue;
        }
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-4) << "frame " << i << " value " << k;
      }
      EXPECT_EQ(lib.stop(h), 0);
      lib.destroy(h);
    }
  }
}

TEST(SeqnetLstm, EightBitFormFollowsTheIntegerRulesInBothBuilds) {
  seqnetfix::net_shape shape;
  shape.fc_rows = {12};
  shape.eight_bit = true;
  shape.seed = 21;
  seqnetfix::fixture fix(shape);
  const auto frames = stream_frames(10, 16, 5);
  // A CTC network with an all-zero frame: one output a block, the zero frame quantised to zeros.
  seqnetfix::fixture ctc(seqnetfix::net_shape{10, 16, 3, 4, {32}, {32}, {4}, true, false, 13});
  const auto ctc_frames = stream_frames(7, 16, 8, 1);
  std::vector<std::vector<float>> first_build;
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    SeqnetHandle h = lib.handle(fix.net(), "MLP_USE_8BIT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_NE(h, nullptr);
    const auto got = lib.run(h, frames, 4);
    EXPECT_EQ(got, seqnetfix::int8_reference(*fix.net(), frames, lib.avx2));
    if (first_build.empty()) first_build = got;
    else EXPECT_EQ(got, first_build) << "the two builds agree on this network";
    // The same frames with the softmax parameter on: the prior-adjusted scores at the same scale.
    SeqnetHandle s = lib.handle(fix.net(), "MLP_USE_8BIT",
                                {{"seqnet_param_acmodel_factor", "2"}, {"seqnet_param_acmodel_prior_factor", "0.5"}});
    ASSERT_NE(s, nullptr);
    const auto adjusted = lib.run(s, frames, 4);
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(adjusted[i][k], (fix.net()->prior[k] * 0.5f + got[i][k]) * 2.0f);
    // A reset keeps the history unless clearing is on: the same frames again continue the stream,
    // or start it afresh.
    lib.reset(h);
    EXPECT_NE(lib.run(h, frames, 4), got);
    lib.set(h, "seqnet_param_is_rnn_clear_hist", "1");
    lib.reset(h);
    EXPECT_EQ(lib.run(h, frames, 4), got);
    lib.destroy(h);
    lib.destroy(s);

    SeqnetHandle c = lib.handle(ctc.net(), "MLP_USE_8BIT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_NE(c, nullptr);
    auto ctc_got = lib.run(c, ctc_frames, 4);
    auto ctc_want = seqnetfix::int8_reference(*ctc.net(), ctc_frames, lib.avx2);
    for (std::size_t i = 0; i < ctc_frames.size(); ++i) {
      if (ctc_want[i].empty()) EXPECT_EQ(ctc_got[i][0], -99.0f) << "frame " << i;
      else EXPECT_EQ(ctc_got[i], ctc_want[i]) << "frame " << i;
    }
    lib.destroy(c);
  }
}

TEST(SeqnetLstm, SixteenBitFormFollowsTheIntegerRulesAndTracksTheFloatForm) {
  seqnetfix::net_shape shape;
  shape.fc_rows = {12};
  shape.sixteen_bit = true;
  shape.seed = 21;
  seqnetfix::fixture fix(shape);
  const auto frames = stream_frames(10, 16, 5);
  const auto want = seqnetfix::int16_reference(*fix.net(), frames);
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    SeqnetHandle h = lib.handle(fix.net(), "MLP_USE_16BIT", {{"seqnet_param_is_softmax", "0"}});
    SeqnetHandle f = lib.handle(fix.net(), "MLP_USE_FLOAT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_TRUE(h && f);
    const auto got = lib.run(h, frames, 4);
    const auto flt = lib.run(f, frames, 4);
    double worst = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (int k = 0; k < 4; ++k) {
        // One least significant bit (1/32): the AVX2 build rescales its projections in single
        // precision.
        EXPECT_NEAR(got[i][k], want[i][k], 1.0 / 32 + 1e-6) << "frame " << i << " value " << k;
        worst = std::max(worst, std::fabs(static_cast<double>(got[i][k]) - flt[i][k]));
      }
    // The outputs' own rounding to 1/32 is 2^-6; the tables' index step (1/256 of the logistic's
    // and tanh's input) adds to it.
    EXPECT_LE(worst, std::ldexp(1.0, -6) + std::ldexp(1.0, -8)) << "16-bit against float";
    if (!lib.avx2) {
      EXPECT_EQ(got, want);
    }
    lib.destroy(h);
    lib.destroy(f);
  }
}

TEST(SeqnetLstm, NetworksWiderThanTheFirstOneGrowTheBuffers) {
  // The first network fits the buffers as they are made; the second has 4,112 cells (past rows
  // of 4,096) and input rows of 3 x 704 values (four of them pass the first input area); the first
  // runs again on the grown buffers.
  seqnetfix::net_shape small;
  small.fc_rows = {12};
  small.eight_bit = true;
  small.seed = 31;
  seqnetfix::net_shape wide{3, 704, 3, 4, {4112}, {32}, {12}, true, false, 32};
  seqnetfix::fixture a(small), b(wide);
  const auto fa = stream_frames(9, 16, 3), fb = stream_frames(9, 704, 4);
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    for (const seqnetfix::fixture* fix : {&a, &b, &a}) {
      const auto& frames = fix == &a ? fa : fb;
      SCOPED_TRACE(fix->shape().cells[0]);
      SeqnetHandle f = lib.handle(fix->net(), "MLP_USE_FLOAT");
      ASSERT_NE(f, nullptr);
      const auto got = lib.run(f, frames, 4);
      const auto want = seqnetfix::float_reference(*fix->net(), frames);
      for (std::size_t i = 0; i < frames.size(); ++i)
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(got[i][k], want[i][k], 1e-4) << "frame " << i << " value " << k;
      lib.destroy(f);
      SeqnetHandle q = lib.handle(fix->net(), "MLP_USE_8BIT", {{"seqnet_param_is_softmax", "0"}});
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(lib.run(q, frames, 4), seqnetfix::int8_reference(*fix->net(), frames, lib.avx2));
      lib.destroy(q);
    }
  }
}

TEST(SeqnetLstm, NetworksOffTheKernelsWidthsArePaddedAtStart) {
  // Frames of 10 values (rows of 30), 30 cells, projections of 20, a hidden layer of 14 rows:
  // none a width the kernels take; the decoders compute a padded copy with the same scores.
  const seqnetfix::net_shape odd_float{3, 10, 3, 4, {30, 28}, {20, 12}, {14, 12}, false, false, 41};
  const seqnetfix::net_shape odd_fixed{3, 10, 3, 4, {30}, {20}, {12}, true, false, 42};
  seqnetfix::fixture f(odd_float), q(odd_fixed);
  const auto frames = stream_frames(9, 10, 6);
  std::vector<std::vector<float>> first_build;
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    SeqnetHandle h = lib.handle(f.net(), "MLP_USE_FLOAT");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lib.wind(h), 3);
    const auto got = lib.run(h, frames, 4);
    const auto want = seqnetfix::float_reference(*f.net(), frames);
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(got[i][k], want[i][k], 1e-4) << "frame " << i << " value " << k;
    // A second handle on the record shares the copy and gets the same scores.
    SeqnetHandle h2 = lib.handle(f.net(), "MLP_USE_FLOAT");
    ASSERT_NE(h2, nullptr);
    EXPECT_EQ(lib.run(h2, frames, 4), got);
    lib.destroy(h2);
    lib.destroy(h);
    SeqnetHandle e = lib.handle(q.net(), "MLP_USE_8BIT", {{"seqnet_param_is_softmax", "0"}});
    ASSERT_NE(e, nullptr);
    const auto fixed = lib.run(e, frames, 4);
    EXPECT_EQ(fixed, seqnetfix::int8_reference(*q.net(), frames, false));
    if (first_build.empty()) first_build = fixed;
    else EXPECT_EQ(fixed, first_build) << "the two builds agree on the padded network";
    lib.destroy(e);
    // An i-vector record is laid out at the network's own widths: not with a padded copy.
    SeqnetHandle iv = lib.handle(f.net(), "MLP_USE_FLOAT", {}, f.ivec(2));
    EXPECT_EQ(iv, nullptr);
  }
}

TEST(SeqnetLstm, NetworksThatDoNotFitAreRefused) {
  library lib(k_builds[0]);
  ASSERT_NE(lib.lib, nullptr);
  struct {
    const char* what;
    const char* use;
    void (*spoil)(seqnet::RnnNetRes*);
  } const cases[] = {
      {"a width that is not a multiple of four", "MLP_USE_FLOAT", [](seqnet::RnnNetRes* n) { n->frame_width = 15; }},
      {"more than ten layers", "MLP_USE_FLOAT", [](seqnet::RnnNetRes* n) { n->layers = 11; }},
      {"frames that do not match the first layer's input", "MLP_USE_FLOAT", [](seqnet::RnnNetRes* n) { n->frames = 40; }},
      {"an 8-bit handle on a float-only network", "MLP_USE_8BIT", [](seqnet::RnnNetRes*) {}},
      {"a 16-bit handle on a float-only network", "MLP_USE_16BIT", [](seqnet::RnnNetRes*) {}},
      {"a last layer narrower than the outputs", "MLP_USE_FLOAT", [](seqnet::RnnNetRes* n) { n->out_width = 5; }},
  };
  for (const auto& c : cases) {
    seqnetfix::fixture fix{seqnetfix::net_shape{}};
    c.spoil(fix.mutable_net());
    SeqnetHandle h = nullptr;
    ASSERT_EQ(lib.create(&h), 0);
    lib.set(h, "seqnet_param_mlp_use_type", c.use);
    SeqnetResEntry e{fix.mutable_net(), MLP_RES_RNN};
    EXPECT_EQ(lib.start(h, &e, 1), 17016) << c.what;
    lib.destroy(h);
  }
}

}  // namespace
namespace {
// An LSTM handle flushed on a short last group takes more frames as a new run: every frame is
// answered, as after an explicit reset that keeps the history.
TEST(SeqnetLstm, FramesPushedAfterAFlushAreANewRun) {
  seqnetfix::fixture fix(seqnetfix::net_shape{});
  library lib(k_builds[0]);
  ASSERT_NE(lib.lib, nullptr) << ::dlerror();
  const auto a = stream_frames(8, 16, 5), b = stream_frames(7, 16, 6);
  auto run = [&](SeqnetHandle h, const seqnetfix::frames_t& in) {
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(4, -99.0f));
    std::vector<void*> records(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(lib.push(h, in[i].data(), out[i].data(), &records[i]), 0);
    EXPECT_EQ(lib.flush(h), 0);
    int answered = 0;
    for (void* r : records) answered += lib.wait(h, r, 5000);
    EXPECT_EQ(answered, static_cast<int>(in.size()));
    return out;
  };
  SeqnetHandle h = lib.handle(fix.net(), "MLP_USE_FLOAT");
  SeqnetHandle g = lib.handle(fix.net(), "MLP_USE_FLOAT");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(g, nullptr);
  run(h, a);
  const auto second = run(h, b);
  run(g, a);
  lib.reset(g);
  EXPECT_EQ(second, run(g, b));
  for (SeqnetHandle x : {h, g}) {
    EXPECT_EQ(lib.stop(x), 0);
    lib.destroy(x);
  }
}
}  // namespace
