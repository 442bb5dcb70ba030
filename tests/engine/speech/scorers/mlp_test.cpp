// The DNN scorer over the build's netcalc: the edge cases of its runs (shorter than the window, one
// window, the worked example of 20 frames, skip mode's first batch, two frames per window), the
// hidden-layer form, the resource and library refusals, the score operations and the section
// lists. Expected outputs come from netcalc's own code in this program, one window at a time.
#include "engine/speech/scorers/mlp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/nn/netcalc/netcalc.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "tests/engine/speech/scorers/testutil/dnn_resource.h"
#include "platform/win/cpuid.h"

namespace {

using dnn_test::built_netcalc;
using dnn_test::dnn_resource;
// The status expected from add_dnn_bias and set_dnn_bias when the bias is refused. The cast keeps
// the bit pattern 0x80000000, a negative int.
constexpr int k_fail = static_cast<int>(0x80000000u);

// The network's outputs (all of its output width) for the window of frames c - h .. c + h.
std::vector<float> window_output(const dnnblob::net_desc& net, const std::vector<float>& frames, int centre) {
  // A resource and a module are made anew for each call, so nothing of an earlier window can reach
  // the result. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  const std::string blob = dnnblob::blob(net);
  MLPResource* res = nullptr;
  EXPECT_EQ(netcalc::resource_add(blob.data(), static_cast<int>(blob.size()), &res), 0);
  std::uint64_t h = 0;
  netcalc::module_create(&h, res, 5);
  // Sized by the network's last layer, not by one frame's outputs: a network that scores two
  // frames per window gives both halves here.
  std::vector<float> out(net.sizes.back());
  int counter = 0;
  // The window starts half a window before the centre: with window 11, centre 5 starts at frame 0
  // and centre 14 at frame 9, or 9 x 39 = 351 floats in. Nothing checks the bounds, so the centre
  // needs five frames on each side.
  netcalc::module_transform(h, frames.data() + static_cast<std::size_t>(centre - net.window / 2) * net.feat_dim,
                            out.data(), 1, &counter);
  netcalc::module_destroy(h);
  netcalc::resource_delete(&res);
  return out;
}

// A run of frames through one of the frame operations: the output buffers and the counter after
// each frame.
struct run {
  // One buffer per frame, each out_stride floats long; the values past the network's width are
  // padding. counters holds an entry for each frame that was accepted, so it is shorter than
  // outputs after a failure.
  std::vector<std::vector<float>> outputs;
  std::vector<int> counters;
  int rc = 0;
};

run feed(mlp_ns::mlp& scorer, const std::vector<float>& frames, int count, int feat, bool skip) {
  run r;
  // All buffers are made before the first frame, because the scorer fills them late: frame 13 may
  // complete output 0. Growing the vector during the run could leave the scorer with dangling
  // pointers. The value -7 marks a buffer that nobody wrote.
  r.outputs.assign(count, std::vector<float>(scorer.out_stride(), -7.0f));
  int produced = 0;
  for (int n = 0; n < count; ++n) {
    const float* frame = frames.data() + static_cast<std::size_t>(n) * feat;
    // The flag of the last frame lets the scorer finish the outputs that still wait for frames to
    // their right.
    r.rc = skip ? scorer.skip_process_frame(frame, r.outputs[n].data(), &produced, n == count - 1)
                : scorer.process_frame(frame, r.outputs[n].data(), &produced, n == count - 1);
    // Leaves before the counter is recorded. A run that fails at its first frame has empty
    // counters, so callers must check rc before they use counters.back().
    if (r.rc != 0) break;
    r.counters.push_back(produced);
  }
  return r;
}

// Compares bit patterns, with no tolerance, so 0.0 and -0.0 differ. count is in floats and must
// not pass either vector's length; callers give the network's width to leave the padding out.
bool same(const std::vector<float>& got, const std::vector<float>& want, int count) {
  return std::memcmp(got.data(), want.data(), static_cast<std::size_t>(count) * sizeof(float)) == 0;
}

TEST(MlpScorer, RunsOfFrames) {
  pexapi_test::test_log log;
  dnn_resource r;
  // Window, half window and outputs per frame of the standard network. A frame c has a window of
  // its own only if c - h and c + h are both in the run, so 20 frames have the centres 5 .. 14.
  const int w = 11, h = 5, d = 20;
  const std::vector<float> frames = dnnblob::frames(r.net, 40, 2);
  struct row {
    const char* what;
    int frames;
    bool skip;
    std::function<void(const run&)> check;
  };
  // The reference for centre c, computed from the same frames outside the scorer.
  auto out = [&](int c) { return window_output(r.net, frames, c); };
  const row rows[] = {
      {"shorter than the window: no output", 10, false,
       [&](const run& x) {
         // Ten frames are one short of a window, and even the flag of the last frame makes no
         // output from them.
         EXPECT_EQ(x.counters.back(), 0);
         for (const auto& o : x.outputs) EXPECT_EQ(o[0], -7.0f);
       }},
      {"exactly one window: w outputs, all the centre's", w, false,
       [&](const run& x) {
         // Frames 0 .. 10 hold the one centre 5; its output is repeated for the five frames before
         // it and the five after it.
         EXPECT_EQ(x.counters.back(), w);
         for (int i = 0; i < w; ++i) EXPECT_TRUE(same(x.outputs[i], out(h), d)) << i;
       }},
      {"the worked example of 20 frames", 20, false,
       [&](const run& x) {
         // Outputs 5 .. 8 after frame 13 and the head padding: 9.
         EXPECT_EQ(x.counters[12], 0);
         EXPECT_EQ(x.counters[13], 9);
         // Frame 17 completes the centres 9 .. 12, since 12 + 5 = 17, so the counter goes from 9
         // to 13: windows are run four at a time.
         EXPECT_EQ(x.counters[17], 13);
         // The last frame runs the two centres left, 13 and 14, and repeats 14 for frames 15 ..
         // 19: 13 + 2 + 5 = 20.
         EXPECT_EQ(x.counters.back(), 20);
         // The clamp names the centre each output must come from: outputs 0 .. 4 take 5, outputs
         // 15 .. 19 take 14, the others their own.
         for (int i = 0; i < 20; ++i) EXPECT_TRUE(same(x.outputs[i], out(std::min(std::max(i, h), 14)), d)) << i;
       }},
      {"skip mode: the first batch makes 4 + 5 + 3", 25, true,
       [&](const run& x) {
         EXPECT_EQ(x.counters[15], 0);
         // Frame 16 completes centre 11, the fourth of the computed centres 5, 7, 9 and 11. The
         // counter also takes in the five head frames and the gaps 6, 8 and 10, so it can pass
         // outputs that hold nothing yet.
         EXPECT_EQ(x.counters[16], 12);
         for (int i = 0; i < h; ++i) EXPECT_TRUE(same(x.outputs[i], out(h), d)) << i;
         for (int c : {5, 7, 9, 11}) EXPECT_TRUE(same(x.outputs[c], out(c), d)) << c;
         for (int c : {6, 8, 10}) EXPECT_EQ(x.outputs[c][0], -7.0f) << c;  // the caller's to fill
       }},
      {"skip mode to the end: the last computed frame repeats, the counter names every frame", 20, true,
       [&](const run& x) {
         EXPECT_EQ(x.counters.back(), 20);
         // Steps of two from 5 reach 13, but 14 is the last centre with a full window. The end of
         // the run computes it as well, and the tail repeats 14, not 13.
         EXPECT_TRUE(same(x.outputs[14], out(14), d));
         for (int i = 15; i < 20; ++i) EXPECT_TRUE(same(x.outputs[i], out(14), d)) << i;
       }},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    mlp_ns::mlp scorer(&built_netcalc());
    // Both resource arguments get the same network, so the row does not depend on which of them
    // the processor takes.
    ASSERT_EQ(scorer.load_res(r.get(), r.get()), 0) << log.text();
    EXPECT_EQ(scorer.in_stride(), 40);
    EXPECT_EQ(scorer.out_stride(), 24);
    ASSERT_EQ(scorer.start(), 0);
    // Parity 1 means that skip mode computes the odd centres, beginning with 5, the first that has
    // a full window.
    EXPECT_EQ(scorer.skip_parity(), 1);
    const run x = feed(scorer, frames, c.frames, 39, c.skip);
    // Must stay before the check, which reads counters.back() and would do so on an empty vector
    // if the first frame failed.
    ASSERT_EQ(x.rc, 0) << log.text();
    c.check(x);
    EXPECT_EQ(scorer.stop(), 0);
    EXPECT_EQ(scorer.unload_res(), 0);
  }
}

TEST(MlpScorer, TwoFramesPerWindowAndTheHiddenLayer) {
  pexapi_test::test_log log;
  // A network whose output layer scores two frames: 2 x 10 outputs, mutil_frame 2.
  dnnblob::net_options o = dnn_test::standard_options(0, 9);
  dnn_resource r(o, "mlp_dnn", 2);
  ASSERT_EQ(r.res.get_output_size(), 10);
  const std::vector<float> frames = dnnblob::frames(r.net, 30, 4);
  mlp_ns::mlp scorer(&built_netcalc());
  ASSERT_EQ(scorer.load_res(r.get(), nullptr), 0) << log.text();
  // The stride follows the 10 outputs of one frame, not the 20 of the window.
  EXPECT_EQ(scorer.out_stride(), 16);
  ASSERT_EQ(scorer.start(), 0);
  const run x = feed(scorer, frames, 30, 39, false);
  ASSERT_EQ(x.rc, 0);
  EXPECT_EQ(x.counters.back(), 30);
  // The window centred on 5 scores outputs 5 and 6 (its two halves).
  const std::vector<float> both = window_output(r.net, frames, 5);
  EXPECT_EQ(std::memcmp(x.outputs[5].data(), both.data(), 10 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(x.outputs[6].data(), both.data() + 10, 10 * sizeof(float)), 0);
  // Compares all 16 floats of the stride, so the copies for the head frames must match in the
  // padding too.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::memcmp(x.outputs[i].data(), x.outputs[5].data(), 16 * sizeof(float)), 0);
  EXPECT_EQ(scorer.stop(), 0);
  EXPECT_EQ(scorer.unload_res(), 0);

  // The last hidden layer in 16 bits: ex_stride from the record, the network's own activations.
  dnn_resource plain;
  mlp_ns::mlp hidden(&built_netcalc());
  ASSERT_EQ(hidden.load_res(plain.get(), nullptr), 0);
  MLPHid2OutParam record{};
  // Called after load_res and before start: the record comes back with the layer's width, from
  // which ex_stride follows, 64 giving 72.
  ASSERT_EQ(hidden.init_hidden_output(&record), 0);
  EXPECT_EQ(record.hidden_width, 64);
  EXPECT_EQ(hidden.ex_stride(), 72);
  ASSERT_EQ(hidden.start(), 0);
  // Twelve frames hold two windows, centred on 5 and 6. Rows 0 .. 5 must therefore equal the first
  // and rows 6 .. 11 the second.
  std::vector<std::vector<std::int16_t>> rows(12, std::vector<std::int16_t>(72, -1));
  int produced = 0;
  const std::vector<float> f2 = dnnblob::frames(plain.net, 12, 6);
  for (int n = 0; n < 12; ++n) ASSERT_EQ(hidden.process_frame_ex(f2.data() + n * 39, rows[n].data(), &produced, n == 11), 0);
  EXPECT_EQ(produced, 12);
  MLPResource* res = nullptr;
  const std::string blob = dnnblob::blob(plain.net);
  ASSERT_EQ(netcalc::resource_add(blob.data(), static_cast<int>(blob.size()), &res), 0);
  std::uint64_t m = 0;
  netcalc::module_create(&m, res, 5);
  std::int16_t want[64];
  int counter = 0;
  // The reference starts at frame 0, so it is the window centred on 5. It is 64 values wide, and
  // the comparisons with it leave out the 8 values of padding in a row.
  netcalc::module_transform_ex(m, f2.data(), want, 1, &counter);
  netcalc::module_destroy(m);
  netcalc::resource_delete(&res);
  EXPECT_EQ(std::memcmp(rows[0].data(), want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(rows[5].data(), want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(rows[11].data(), rows[6].data(), 72 * 2), 0);
}

TEST(MlpScorer, RefusalsOfResourcesAndOrder) {
  pexapi_test::test_log log;
  dnn_resource r;
  mlp_ns::mlp scorer(&built_netcalc());
  float out[24];
  int produced = 0;
  EXPECT_EQ(scorer.process_frame(nullptr, out, &produced, false), 17);
  EXPECT_NE(log.text().find("mlp::process_frame instance is NULL, please start first!"), std::string::npos);
  EXPECT_EQ(scorer.start(), 48);
  EXPECT_EQ(scorer.unload_res(), 48);
  // The first resource is the one this processor takes; a usable second one does not stand in for
  // it when it is null.
  EXPECT_EQ(scorer.load_res(nullptr, r.get()), 1294);
  EXPECT_NE(log.text().find("mlp::load_res mlp res \"dbn_res\" is NULL"), std::string::npos);
  ASSERT_EQ(scorer.load_res(r.get(), nullptr), 0);
  // A loaded scorer refuses another load until unload_res, and the refusal leaves the first
  // resource in place.
  EXPECT_EQ(scorer.load_res(r.get(), nullptr), 48);
  EXPECT_TRUE(scorer.holds_resource());
  EXPECT_EQ(scorer.stop(), 0);  // never started: no library call
  // A loaded resource is not enough: without start the answer is still 17, as before the load.
  EXPECT_EQ(scorer.process_frame(nullptr, out, &produced, false), 17);
  // A bias of the wrong length is netcalc's refusal.
  std::vector<float> bias(148, 0.0f);
  // The log shows the library's own code, -1, while the caller gets k_fail.
  EXPECT_EQ(scorer.add_dnn_bias(bias.data(), 147), k_fail);
  EXPECT_NE(log.text().find("mlp::add_dnn_bias MLPAddResourceBias failed, ERR[-1]"), std::string::npos);
  EXPECT_EQ(scorer.add_dnn_bias(bias.data(), 148), 0);
  EXPECT_EQ(scorer.set_dnn_bias(bias.data(), 0), k_fail);
  std::int32_t* fixed = nullptr;
  float* values = nullptr;
  int count = 0;
  ASSERT_EQ(scorer.get_dnn_bias(&fixed, &values, &count), 0);
  EXPECT_EQ(count, 148);
  // The block returned through fixed is the caller's to release, with std::free.
  std::free(fixed);
  // A restart ends the run and starts another; unload stops a running one first.
  ASSERT_EQ(scorer.start(), 0);
  EXPECT_EQ(scorer.restart(), 0);
  EXPECT_EQ(scorer.unload_res(), 0);
  EXPECT_FALSE(scorer.started());

  // Strides: the next multiple of 8 strictly above (40 gives 48, 39 gives 40; 16 outputs 24).
  dnnblob::net_options forty = dnn_test::standard_options();
  forty.feat_dim = 40;
  forty.sizes = {32, 16};
  dnn_resource wide(forty);
  mlp_ns::mlp strides(&built_netcalc());
  ASSERT_EQ(strides.load_res(wide.get(), nullptr), 0);
  EXPECT_EQ(strides.in_stride(), 48);
  EXPECT_EQ(strides.out_stride(), 24);

  // A resource whose head does not describe its network is refused before netcalc sees it.
  dnn_resource other;
  // Both strings are 12 characters long, so only the stated feature width changes and the rest of
  // the text keeps its place.
  testutil::WriteText(other.dir / "mlp_dnn.txt",
                      other.files.text.replace(other.files.text.find("fea_dim = 39"), 12, "fea_dim = 38"));
  sres::dbn_res wrong;
  // Reading the file succeeds, as the reader accepts the head as written. The contradiction with
  // the network comes out in load_res, as 1281.
  ASSERT_EQ(wrong.LoadFromTextFile((other.dir / "mlp_dnn.txt").c_str(), true), 0);
  // The scorer was unloaded above; otherwise this call would answer 48 for a second load and never
  // reach the resource.
  EXPECT_EQ(scorer.load_res(&wrong, nullptr), 1281);
  EXPECT_FALSE(scorer.holds_resource());
}

TEST(MlpScorer, ProcessorsWithoutSse3OrSsse3TakeTheSecondResource) {
  pexapi_test::test_log log;
  dnn_resource r;
  const struct {
    const char* what;
    // Bits of ECX from CPUID leaf 1: bit 0 is SSE3 and bit 9 is SSSE3. Either one missing calls
    // for the second resource.
    std::uint32_t ecx;
    bool needs;
  } cases[] = {{"neither", 0, true}, {"SSE3 only", 1u, true}, {"SSSE3 only", 1u << 9, true}, {"both", 1u | (1u << 9), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::CpuidInfo cpu = win::GetCpuidInfo();
    cpu.leaf1_ecx = c.ecx;
    // Set before open and taken back right after it, since the processor's features are read while
    // the library opens. The pointer is to a local of this loop, so it must not stay installed.
    win::SetCpuidInfoForTest(&cpu);
    mlp_ns::mlp_lib lib;
    lib.open(VEK_ENGINE_HOME "/bin");
    win::SetCpuidInfoForTest(nullptr);
    ASSERT_TRUE(lib.loaded());
    EXPECT_EQ(lib.needs_sse2_res(), c.needs);
    mlp_ns::mlp scorer(&lib);
    // The second resource is null on purpose: 1294 shows that the scorer asked for it, and 0 that
    // it took the first.
    EXPECT_EQ(scorer.load_res(r.get(), nullptr), c.needs ? 1294 : 0);
    if (c.needs) {
      EXPECT_NE(log.text().find("mlp::load_res mlp res \"dbn_res_sse2\" is NULL"), std::string::npos);
    }
  }
}

TEST(MlpScorer, WithoutTheLibraryEveryOperationAnswers48) {
  pexapi_test::test_log log;
  dnn_resource r;
  testutil::ScratchDir empty("/tmp/vek_nolib_XXXXXX");
  // Another library under netcalc's name: loaded, but none of the entry points is there.
  testutil::ScratchDir impostor("/tmp/vek_impostor_XXXXXX");
  std::filesystem::copy_file(VEK_ENGINE_HOME "/bin/libTonal.so", impostor / "libnetcalc.so");
  for (const std::string& folder : {empty.path(), impostor.path()}) {
    SCOPED_TRACE(folder);
    mlp_ns::mlp_lib lib;
    lib.open(folder);
    // A library counts as loaded once its file opens, but as complete only with its entry points,
    // and the scorer's operations depend on the latter.
    EXPECT_EQ(lib.loaded(), folder == impostor.path());
    EXPECT_FALSE(lib.complete());
    mlp_ns::mlp scorer(&lib);
    float values[148] = {};
    float out[24];
    std::int16_t out16[72];
    int produced = 0, count = 0;
    std::int32_t* fixed = nullptr;
    float* floats = nullptr;
    MLPHid2OutParam record{};
    EXPECT_EQ(scorer.load_res(r.get(), r.get()), 48);
    EXPECT_EQ(scorer.unload_res(), 48);
    EXPECT_EQ(scorer.start(), 48);
    EXPECT_EQ(scorer.stop(), 48);
    EXPECT_EQ(scorer.restart(), 48);
    // The library is checked before the state of the run: this scorer was never started, yet the
    // answer is 48 and not 17.
    EXPECT_EQ(scorer.process_frame(values, out, &produced, true), 48);
    EXPECT_EQ(scorer.skip_process_frame(values, out, &produced, true), 48);
    EXPECT_EQ(scorer.process_frame_ex(values, out16, &produced, true), 48);
    EXPECT_EQ(scorer.skip_process_frame_ex(values, out16, &produced, true), 48);
    EXPECT_EQ(scorer.set_dnn_bias(values, 148), 48);
    EXPECT_EQ(scorer.add_dnn_bias(values, 148), 48);
    EXPECT_EQ(scorer.get_dnn_bias(&fixed, &floats, &count), 48);
    EXPECT_EQ(scorer.init_hidden_output(&record), 48);
    // The path as the engine writes it, with backslashes.
    std::string path = folder + "\\netcalc.dll";
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_NE(log.text().find("mlp::load_res loading \"" + path + "\" is failed!"), std::string::npos) << log.text();
  }
  // Looked for once, after both folders: entry points are sought in a library that opened, which
  // is the impostor.
  EXPECT_NE(log.text().find("load proc MLPResourceAdd failed."), std::string::npos);
}

// ---- score operations and section lists ------------------------------------------------------

TEST(MlpScoreOperations, LogSoftmaxAndTheFloorOf2699Outputs) {
  // The neighbours 2698 and 2700 show that the floor belongs to 2699 outputs alone, not to all
  // sizes from there on.
  for (const int n : {2698, 2699, 2700}) {
    SCOPED_TRACE(n);
    std::vector<float> in(n, 0.0f), out(n, 0.0f), exact(n, 0.0f);
    in[0] = 20.0f;  // every other value lies 20 below the maximum
    mlp_ns::log_softmax_range(in.data(), out.data(), 1.0f, 0, n - 1, mlp_ns::score_rules::dnn);
    mlp_ns::log_softmax_range(in.data(), exact.data(), 1.0f, 0, n - 1, mlp_ns::score_rules::recurrent);
    // The recurrent form: ln of the exact softmax.
    const double z = std::exp(20.0) + (n - 1);
    // For an input of 0 the result is 0 - ln z. With 2699 outputs z is e^20 + 2698, so the value
    // is about -20.000006.
    EXPECT_NEAR(exact[1], -std::log(z), 1e-4);
    EXPECT_NEAR(exact[0], 20.0 - std::log(z), 1e-4);
    // The DNN form: at 2699 outputs the others count as 8 below the maximum.
    const double gap = n == 2699 ? -8.0 : -20.0;
    // The difference of two outputs cancels the normaliser they share, so only the gap between the
    // inputs is tested.
    EXPECT_NEAR(out[1] - out[0], gap, 0.1);
  }
  // The bit-pattern exponential is e^d within a few per cent.
  for (const float d : {0.0f, -0.5f, -3.0f, -20.0f})
    EXPECT_NEAR(mlp_ns::exp_fast(d) / std::exp(d), 1.0, 0.07) << d;
  // e^-800 is too small for a float and becomes 0; the exponential must give 0 there too, not the
  // bits of some other number.
  EXPECT_FLOAT_EQ(mlp_ns::exp_fast(-800.0f), static_cast<float>(std::exp(-800.0)));
  // Only first .. last change; the scale weighs the values.
  std::vector<float> in = {9, 1, 2, 9}, out = {5, 5, 5, 5};
  // The range is inclusive and the sum runs over it alone: 1 and 2 weighed by 2 give 2 and 4, so
  // out[2] is -ln(1 + e^-2), about -0.127. The nines outside take no part.
  mlp_ns::log_softmax_range(in.data(), out.data(), 2.0f, 1, 2, mlp_ns::score_rules::recurrent);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[3], 5.0f);
  EXPECT_NEAR(out[2], -std::log1p(std::exp(-2.0)), 1e-6);
}

TEST(MlpScoreOperations, ScoresFromPosteriors) {
  const float prior[6] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  mlp_ns::dbn_param p;
  p.section_max_id = 5;
  p.pri_scaling = 1.0f;
  p.lift_like = 0.5f;
  p.ac_scaling = 2.0f;
  p.sil_penalty = 1.0f;
  p.fil_penalty = 0.25f;
  // Id 2 pays sil_penalty times ac_scaling, 1 x 2 = 2. Id 0 is also sp_id and under the recurrent
  // rules pays 4, twice as much: -2 becomes -6.
  p.sil_id_set = {0, 2};
  p.sp_id = 0;
  // The filler's own posterior and prior are not used. Its score is (0.8 - 0.25 + 0.5) x 2 = 2.1,
  // the penalty being taken off before the scaling.
  p.fil_id = 4;
  p.restrict_type = 3;
  p.min_score = -3.0f;
  p.max_score = 1.0f;
  for (const auto rules : {mlp_ns::score_rules::dnn, mlp_ns::score_rules::recurrent}) {
    const bool dnn = rules == mlp_ns::score_rules::dnn;
    SCOPED_TRACE(dnn ? "dnn" : "recurrent");
    // Filled again for each set of rules, because score_frame writes the clamped values back into
    // the posteriors.
    float post[6] = {-1.0f, 0.8f, 3.0f, -9.0f, 0.0f, 0.2f};
    float score[6];
    mlp_ns::score_frame(post, score, 0, p, prior, 6, rules);
    EXPECT_EQ(post[2], 1.0f);   // ceiling
    EXPECT_EQ(post[3], -3.0f);  // floor
    // Posterior less prior plus lift_like, all times ac_scaling: (0.8 - 1.0 + 0.5) x 2 = 0.6.
    EXPECT_FLOAT_EQ(score[1], (0.8f - 1.0f + 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(score[2], (1.0f - 2.0f + 0.5f) * 2.0f - 2.0f);  // silence id 2
    // sp_id 0 and silence id 0: penalised by the recurrent rules only.
    EXPECT_FLOAT_EQ(score[0], (-1.0f - 0.5f + 0.5f) * 2.0f - (dnn ? 0.0f : 4.0f));
    // The filler: the best of 1, 3, 5 (0.8), less its penalty.
    EXPECT_FLOAT_EQ(score[4], (0.8f - 0.25f + 0.5f) * 2.0f);
  }
  // Ids past the frame are skipped; the range ends at the width.
  float post[3] = {0.1f, 0.2f, 0.3f}, score[3] = {};
  mlp_ns::dbn_param wide;
  // Far above the width of 3 given to score_frame. The arrays have three entries, so the width
  // must end the loop and also guard the special ids 5, 7 and 9.
  wide.section_max_id = 2000;
  wide.ac_scaling = 1.0f;
  wide.sp_id = 9;
  wide.fil_id = 7;
  wide.sil_id_set = {5};
  mlp_ns::score_frame(post, score, 0, wide, nullptr, 3, mlp_ns::score_rules::recurrent);
  EXPECT_FLOAT_EQ(score[2], 0.3f);

  // Prior subtraction wraps its index at 3999; the appended maximum.
  std::vector<float> big(4001, 1.0f), pri(4001, 0.0f), res(4001, 0.0f);
  pri[1] = 0.25f;
  pri[4000] = 9.0f;
  mlp_ns::prior_subtract_range(big.data(), res.data(), 1, 4000, pri.data(), 4001, 2.0f, 1.0f, 3.0f);
  // Index 4000 takes the prior at 4000 - 3999 = 1, which gives 3 x (1 + 1 - 0.5) = 4.5; the 9
  // stored at 4000 would give -48.
  EXPECT_FLOAT_EQ(res[4000], 3.0f * (1.0f + (1.0f - 2.0f * 0.25f)));
  float in[3] = {4.0f, 7.0f, 1.0f}, o[4] = {};
  // The maximum plus the offset goes to the index given. With 0 the first input still serves as
  // the maximum, 4 + 0.5; with 3 it is the best of three, 7 + 1, so the output needs one entry
  // more than the input.
  mlp_ns::append_max(in, o, 0, 0.5f);
  EXPECT_EQ(o[0], 4.5f);
  mlp_ns::append_max(in, o, 3, 1.0f);
  EXPECT_EQ(o[3], 8.0f);
}

TEST(MlpScoreOperations, SectionLists) {
  pexapi_test::test_log log;
  speechproc_softmax_set lists;
  // A bar separates the sections and a comma the ids within one. The number of entries here sets
  // how many each other list must have.
  lists.section_max_id = "2698|3000";
  lists.softmax_weight = "1.0|0.5";
  lists.pri_scaling = "1|0";
  lists.lift_like = "0|0.25";
  lists.ac_scaling = "1|2";
  lists.fil_penalty = "0|1";
  lists.sil_penalty = "0|3";
  lists.sil_id_set = "0,1,2|2700";
  lists.sp_id = "-1|2701";
  lists.fil_id = "3|2702";
  lists.restrict_type = "0|3";
  lists.max_score = "0|1";
  lists.min_score = "-100|-5";
  std::vector<mlp_ns::dbn_param> out;
  ASSERT_EQ(mlp_ns::read_dbn_params(lists, "mlp_ac_ftr", &out), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].section_max_id, 3000);
  EXPECT_EQ(out[1].softmax_weight, 0.5f);
  EXPECT_EQ(out[0].sil_id_set, (std::set<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(out[1].sil_id_set, (std::set<std::int32_t>{2700}));
  EXPECT_EQ(out[1].fil_id, 2702);
  EXPECT_EQ(out[1].restrict_type, 3);
  EXPECT_EQ(out[1].min_score, -5.0f);

  const struct {
    std::string speechproc_softmax_set::*key;
    const char* named;
  } mismatches[] = {{&speechproc_softmax_set::softmax_weight, "softmax_weight"},
                    {&speechproc_softmax_set::sp_id, "sp_id"},
                    {&speechproc_softmax_set::max_score, "max"},
                    {&speechproc_softmax_set::min_score, "min"},
                    {&speechproc_softmax_set::sil_id_set, "sil_id_set"}};
  for (const auto& m : mismatches) {
    SCOPED_TRACE(m.named);
    speechproc_softmax_set bad = lists;
    bad.*m.key = "1|2|3";
    EXPECT_EQ(mlp_ns::read_dbn_params(bad, "mlp_ac_ftr", &out), 23);
    // out still holds the two sections of the good lists when the first mismatch is tried, so a
    // refusal must empty it.
    EXPECT_TRUE(out.empty());
    EXPECT_NE(log.text().find(std::string("mlp_ac_ftr::get_pri_param dnn section in ") + m.named + " 1|2|3 isn't equal to 2"),
              std::string::npos);
  }
  speechproc_softmax_set none = lists;
  // With no sections there is no count to compare the other lists with, so this case has its own
  // message but the same code 23.
  none.section_max_id = "";
  EXPECT_EQ(mlp_ns::read_dbn_params(none, "mlp_ac_ftr", &out), 23);
  EXPECT_NE(log.text().find("mlp_ac_ftr::get_pri_param can't get dnn section from cfg! "), std::string::npos);
}

}  // namespace
