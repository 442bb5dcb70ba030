// netcalc's operations in this program: the edge cases of resources, modules and the bias
// operations in one table; then the tool's networks (F = 39, W = 11, two hidden layers of 64, 20
// outputs) in all three number formats against the same network computed in double precision
// here, and the SSSE3 products against the plain ones.
#include "engine/nn/netcalc/netcalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/nn/ffnet/ffnet_kernels.h"
#include "engine/nn/ffnet/ffnet_module.h"
#include "tools/dnnblob/dnnblob.h"

namespace {

// A resource of a description, freed at the end of the scope.
struct resource {
  // Stays null when the blob is refused, which the tests check together with rc.
  MLPResource* res = nullptr;
  int rc = -1;
  explicit resource(const std::string& blob) { rc = netcalc::resource_add(blob.data(), static_cast<int>(blob.size()), &res); }
  // The blob is a temporary that is gone once the constructor ends, while the tests go on using
  // the resource.
  explicit resource(const dnnblob::net_desc& d) : resource(dnnblob::blob(d)) {}
  ~resource() { netcalc::resource_delete(&res); }
  // A copy would delete the same resource twice.
  resource(const resource&) = delete;
};

// Owns a module handle for one scope. Declare it after its resource: locals are destroyed in
// reverse order, so the module then goes first.
struct module {
  std::uint64_t h = 0;
  int rc = -1;
  module(MLPResource* res, int bits = 5) { rc = netcalc::module_create(&h, res, bits); }
  // A refused creation leaves the handle 0, and there is nothing to destroy.
  ~module() {
    if (h) netcalc::module_destroy(h);
  }
  module(const module&) = delete;
  // The handle is the module's address as an integer; casting it back lets the tests look at
  // pending windows and input slots.
  ffnet::dnn_module* m() const { return reinterpret_cast<ffnet::dnn_module*>(static_cast<std::uintptr_t>(h)); }
};

// An 8-bit network (type 1) needs at least three layers, so callers asking for one must replace
// the default sizes.
dnnblob::net_desc small_net(int type, std::vector<int> sizes = {500, 5}, int feat = 13, int window = 11) {
  dnnblob::net_options o;
  o.type = type;
  o.feat_dim = feat;
  o.window = window;
  o.sizes = std::move(sizes);
  return dnnblob::make_net(o);
}

// A blob with its layer count replaced.
std::string with_layers(std::string blob, std::int16_t layers) {
  // The layer count is the 16-bit value at the start of the head; everything after it stays valid,
  // so nothing but the count can cause the refusal.
  std::memcpy(&blob[0], &layers, 2);
  return blob;
}

// Every case is a lambda run under its own trace name. An ASSERT that fails returns from its
// lambda only, so the later cases still run.
TEST(Netcalc, EdgeCases) {
  const struct {
    const char* what;
    std::function<void()> check;
  } cases[] = {
      {"eleven layers: 10007, nothing kept",
       [] {
         testing::internal::CaptureStdout();
         resource r(with_layers(dnnblob::blob(small_net(0)), 11));
         EXPECT_EQ(testing::internal::GetCapturedStdout(), "the layers is exceed\n");
         EXPECT_EQ(r.rc, 10007);
         EXPECT_EQ(r.res, nullptr);
       }},
      {"F 13 x W 11 gives c 144; hidden 500 pads to 504, 512 and 500",
       [] {
         const int padded[] = {504, 512, 500};
         const int types[] = {0, 1, 6};
         for (int i = 0; i < 3; ++i) {
           // Type 1 gets a second hidden layer of the same size, and the record reports the padded
           // width of the last hidden one.
           resource r(small_net(types[i], types[i] == 1 ? std::vector<int>{500, 500, 5} : std::vector<int>{500, 5}));
           ASSERT_EQ(r.rc, 0) << types[i];
           EXPECT_EQ(r.res->net.input_width, 144);
           MLPHid2OutParam p;
           ASSERT_EQ(netcalc::get_hid2out_param(r.res, &p), 0);
           EXPECT_EQ(p.hidden_width, padded[i]) << types[i];
           EXPECT_EQ(p.output_width, 5);
           EXPECT_EQ(p.window, 11);
           EXPECT_EQ(p.one, 1);
         }
       }},
      {"bias 0.3 and -0.3 with B = 10 store 307 and -307; counts off by one refused",
       [] {
         dnnblob::net_desc d = small_net(0, {8, 5});
         // The accumulator's exponent is the weight's plus the input's 11 bits, -1 + 11 = 10, so a
         // bias exponent of 10 is the lowest allowed. 0.3 * 1024 = 307.2 is then stored as 307.
         d.wq[0] = -1;  // C = 10
         d.bq[0] = 10;
         resource r(d);
         ASSERT_EQ(r.rc, 0);
         std::vector<float> v(13, 0.0f);
         v[0] = 0.3f;
         v[1] = -0.3f;
         // The count must match exactly. 13 is both 8 + 5 biases and the feature count of
         // small_net, so changing either changes what this case shows.
         EXPECT_EQ(netcalc::set_resource_bias(r.res, v.data(), 12), -1);
         EXPECT_EQ(netcalc::set_resource_bias(r.res, v.data(), 14), -1);
         EXPECT_EQ(netcalc::set_resource_bias(r.res, v.data(), 0), -1);
         EXPECT_EQ(netcalc::set_resource_bias(r.res, nullptr, 13), -1);
         EXPECT_EQ(netcalc::set_resource_bias(nullptr, v.data(), 13), -1);
         EXPECT_EQ(netcalc::add_resource_bias(r.res, v.data(), 12), -1);
         // Points into the network itself, so the later checks see what set and add write in
         // place.
         const auto* b0 = static_cast<const std::int32_t*>(r.res->net.biases[0]);
         const std::int32_t before = b0[0];
         ASSERT_EQ(netcalc::set_resource_bias(r.res, v.data(), 13), 0);
         EXPECT_EQ(b0[0], 307);
         EXPECT_EQ(b0[1], -307);
         // Shows that 307 came from the set call and was not there before.
         EXPECT_NE(before, 307);
         ASSERT_EQ(netcalc::add_resource_bias(r.res, v.data(), 13), 0);
         // Add converts and then sums: 307 + 307.
         EXPECT_EQ(b0[0], 614);
         // The integer network hands out its fixed-point biases, the float pointer stays null.
         std::int32_t* fixed = nullptr;
         float* values = nullptr;
         int count = 0;
         ASSERT_EQ(netcalc::get_resource_bias(r.res, &fixed, &values, &count), 0);
         EXPECT_EQ(count, 13);
         ASSERT_NE(fixed, nullptr);
         EXPECT_EQ(values, nullptr);
         EXPECT_EQ(fixed[1], -614);
         // A second call frees the first array.
         ASSERT_EQ(netcalc::get_resource_bias(r.res, &fixed, &values, &count), 0);
         std::free(fixed);
       }},
      {"float network: get-bias fills the float array only",
       [] {
         resource r(small_net(6, {8, 5}));
         ASSERT_EQ(r.rc, 0);
         std::vector<float> v(13);
         for (int i = 0; i < 13; ++i) v[i] = 0.1f * i;
         ASSERT_EQ(netcalc::set_resource_bias(r.res, v.data(), 13), 0);
         ASSERT_EQ(netcalc::add_resource_bias(r.res, v.data(), 13), 0);
         std::int32_t* fixed = nullptr;
         float* values = nullptr;
         int count = 0;
         ASSERT_EQ(netcalc::get_resource_bias(r.res, &fixed, &values, &count), 0);
         EXPECT_EQ(fixed, nullptr);
         ASSERT_NE(values, nullptr);
         EXPECT_EQ(count, 13);
         // Exact equality holds because 0.1f * 12 rounds to 1.2f, and set followed by add doubles
         // it.
         EXPECT_EQ(values[12], 1.2f + 1.2f);
         std::free(values);
         MLPHid2OutParam p;
         ASSERT_EQ(netcalc::get_hid2out_param(r.res, &p), 0);
         // The record describes a fixed-point output layer, which a float network does not have.
         EXPECT_EQ(p.weights, nullptr);
         EXPECT_EQ(p.biases, nullptr);
       }},
      {"hid2out: multiplier 0 when B = A + 11, else the power of two",
       [] {
         // With two extra bias bits the sums must be shifted by 2, a factor of 4. Without any the
         // field holds 0, not 1, so a reader has to take 0 as no shift.
         for (int extra : {0, 2}) {
           dnnblob::net_options o;
           o.feat_dim = 4, o.window = 3, o.sizes = {16, 6}, o.extra_bias_bits = extra;
           resource r(dnnblob::make_net(o));
           ASSERT_EQ(r.rc, 0);
           MLPHid2OutParam p;
           ASSERT_EQ(netcalc::get_hid2out_param(r.res, &p), 0);
           EXPECT_EQ(p.shift_multiplier, extra ? 4 : 0);
           EXPECT_EQ(p.output_scale, std::ldexp(1.0f, -r.res->net.bq[1]));
           // The record points at the network's own weights and is of use only while the resource
           // lives.
           EXPECT_EQ(p.weights, r.res->net.weights[1]);
         }
         EXPECT_EQ(netcalc::get_hid2out_param(nullptr, nullptr), -1);
       }},
      {"three windows deliver nothing, the fourth all four; a last window at once",
       [] {
         const dnnblob::net_desc d = small_net(0, {16, 5}, 4, 3);
         resource r(d);
         module m(r.res);
         ASSERT_EQ(m.rc, 0);
         // One window of 3 frames is sent every time, so all the outputs must agree bit for bit.
         const std::vector<float> w = dnnblob::frames(d, 3, 1);
         float out[5][5] = {};
         int counters[5] = {};
         // Nothing is computed until the fourth window, yet the earlier buffers are filled then:
         // output and counter of a pending call must stay alive and be separate for each window.
         for (int i = 0; i < 3; ++i) ASSERT_EQ(netcalc::module_transform(m.h, w.data(), out[i], 0, &counters[i]), 0);
         EXPECT_EQ(counters[0] + counters[1] + counters[2], 0);
         EXPECT_EQ(ffnet::dnn_module_pending(m.m()), 3);
         ASSERT_EQ(netcalc::module_transform(m.h, w.data(), out[3], 0, &counters[3]), 0);
         for (int i = 0; i < 4; ++i) EXPECT_EQ(counters[i], 1) << i;
         EXPECT_EQ(std::memcmp(out[0], out[3], sizeof out[0]), 0);
         EXPECT_NE(out[0][0], 0.0f);
         // The flag runs a batch of one; equal bytes show that the unused places do not leak into
         // the result.
         ASSERT_EQ(netcalc::module_transform(m.h, w.data(), out[4], 1, &counters[4]), 0);
         EXPECT_EQ(counters[4], 1);
         EXPECT_EQ(std::memcmp(out[0], out[4], sizeof out[0]), 0);
         EXPECT_EQ(ffnet::dnn_module_pending(m.m()), 0);
         int f = 0, win = 0, width = 0;
         ASSERT_EQ(netcalc::module_get_head(m.h, &f, &win, &width), 0);
         EXPECT_EQ(f, 4);
         EXPECT_EQ(win, 3);
         EXPECT_EQ(width, 5);
         EXPECT_EQ(netcalc::module_transform(m.h, nullptr, out[0], 1, &counters[0]), -1);
         EXPECT_EQ(netcalc::module_transform(0, w.data(), out[0], 1, &counters[0]), -1);
       }},
      {"inputs: 1.5 enters as 3072, -0.0004 as 0, 16.0 wraps to -32768; padding stays 0",
       [] {
         dnnblob::net_desc d = small_net(0, {16, 5}, 3, 3);
         // Mean 0 and scale 1 leave the features as given, so the slot shows the fixed-point
         // conversion alone.
         d.mean.assign(3, 0.0f);
         d.scale.assign(3, 1.0f);
         resource r(d);
         module m(r.res);
         const float window[9] = {1.5f, -0.0004f, 16.0f, 0, 0, 0, 0, 0, -1.0f};
         float out[5];
         int counter = 0;
         // Not flagged as last, so the window stays pending and its input slot can be read.
         ASSERT_EQ(netcalc::module_transform(m.h, window, out, 0, &counter), 0);
         const std::int16_t* slot = ffnet::dnn_module_input16(m.m(), 0);
         ASSERT_NE(slot, nullptr);
         EXPECT_EQ(slot[0], 3072);
         EXPECT_EQ(slot[1], 0);
         EXPECT_EQ(slot[2], -32768);
         EXPECT_EQ(slot[8], -2048);
         // 3 x 3 = 9 inputs are padded to 16; these seven columns must hold 0.
         for (int k = 9; k < 16; ++k) EXPECT_EQ(slot[k], 0) << k;
       }},
      {"the 16-bit sigmoid at its limits",
       [] {
         // One value for each of the four frames, at 20 fractional bits: 0, 16.0, -16.0 and 16.0
         // again, written as 1 << 24.
         std::int32_t in[4] = {0, 16 << 20, -(16 << 20), 1 << 24};
         std::int16_t out[4];
         ffnet::dnn_sigmoid_q11(20, 1, in, out);
         EXPECT_EQ(out[0], 1024);
         EXPECT_EQ(out[1], 2048);
         EXPECT_EQ(out[2], 0);
         EXPECT_EQ(out[3], 2048);
       }},
      {"activation bits above 7 refused for 8-bit networks; TransformEx refused on float",
       [] {
         dnnblob::net_options o;
         o.type = 1, o.feat_dim = 4, o.window = 3, o.sizes = {16, 16, 5}, o.act_bits = 7;
         resource r8(dnnblob::make_net(o));
         ASSERT_EQ(r8.rc, 0);
         // More than 7 bits is refused even though the network itself loaded.
         module m8(r8.res, 8);
         EXPECT_EQ(m8.rc, -1);
         EXPECT_EQ(m8.h, 0u);
         module m7(r8.res, 7);
         EXPECT_EQ(m7.rc, 0);
         module m5(r8.res, 5);  // B - A - 5 = 2: a shift of two
         EXPECT_EQ(m5.rc, 0);
         module below(r8.res, -1);
         EXPECT_EQ(below.rc, -1);
         // A network made for 7 bits whose hidden B lies below A + 7 for more bits is refused.
         dnnblob::net_options five = o;
         five.act_bits = 5;
         resource r5(dnnblob::make_net(five));
         // Here B = A + 5, so 7 activation bits would need a shift of B - A - 7 = -2.
         module m5_7(r5.res, 7);
         EXPECT_EQ(m5_7.rc, -1);
         resource r16(small_net(0, {16, 5}, 4, 3));
         // Eight bits, refused above, pass here.
         module m16(r16.res, 8);  // the bits mean nothing to a 16-bit network
         EXPECT_EQ(m16.rc, 0);
         resource rf(small_net(6, {16, 5}, 4, 3));
         module mf(rf.res);
         std::vector<float> w(12, 0.0f);
         std::int16_t hidden[24];
         int counter = 0;
         testing::internal::CaptureStdout();
         // The refusal comes before the window is queued: the counter stays 0 and nothing is
         // pending.
         EXPECT_EQ(netcalc::module_transform_ex(mf.h, w.data(), hidden, 1, &counter), -1);
         EXPECT_EQ(testing::internal::GetCapturedStdout(), " compute the output error\n");
         EXPECT_EQ(counter, 0);
         EXPECT_EQ(ffnet::dnn_module_pending(mf.m()), 0);
       }},
      {"null arguments and a blob shorter than its size",
       [] {
         // Starts as a non-null value that is never followed, so finding null afterwards proves
         // that the refusal wrote it.
         MLPResource* res = reinterpret_cast<MLPResource*>(1);
         const std::string b = dnnblob::blob(small_net(0, {16, 5}, 4, 3));
         EXPECT_EQ(netcalc::resource_add(b.data(), static_cast<int>(b.size()) - 4, &res), -1);
         EXPECT_EQ(res, nullptr);
         EXPECT_EQ(netcalc::resource_add(nullptr, 2000, &res), -1);
         EXPECT_EQ(netcalc::resource_add(b.data(), 0, &res), -1);
         EXPECT_EQ(netcalc::resource_add(b.data(), static_cast<int>(b.size()), nullptr), -1);
         EXPECT_EQ(netcalc::resource_delete(nullptr), -1);
         // Non-zero for the same reason: a refused creation has to reset the handle.
         std::uint64_t h = 7;
         EXPECT_EQ(netcalc::module_create(&h, nullptr, 5), -1);
         EXPECT_EQ(h, 0u);
         EXPECT_EQ(netcalc::module_destroy(0), -1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

// ---- the tool's networks against double precision ---------------------------------------------

struct run_result {
  std::vector<float> outputs;        // per window, 20 floats
  std::vector<std::int16_t> hidden;  // per window, p[L-2] (integer networks)
};

// Runs windows of consecutive frames (each window the W frames starting at its index) through a
// module, the last one flagged.
run_result run_windows(const dnnblob::net_desc& d, bool plain, const std::vector<float>& frames, int windows) {
  // The switch is global and outlives this call, so a test that needs a certain form must set it
  // itself.
  netcalc::set_plain_products(plain);
  resource r(d);
  EXPECT_EQ(r.rc, 0);
  run_result out;
  // EXPECT does not leave the function, and the lines below read the network.
  if (r.rc != 0) return out;
  const int width = d.sizes.back();
  // The last hidden layer's padded width, which is how many values TransformEx writes per window.
  const int hidden_width = r.res->net.padded[r.res->net.layers - 2];
  out.outputs.assign(static_cast<std::size_t>(windows) * width, 0.0f);
  std::vector<int> counters(windows, 0);
  {
    // The inner scope ends this module before a second one is opened for the hidden values.
    module m(r.res);
    for (int i = 0; i < windows; ++i)
      EXPECT_EQ(netcalc::module_transform(m.h, frames.data() + static_cast<std::size_t>(i) * d.feat_dim,
                                          out.outputs.data() + static_cast<std::size_t>(i) * width, i == windows - 1,
                                          &counters[i]),
                0);
  }
  // Each window must be delivered once and only once, including those of a last batch that is not
  // full.
  for (int c : counters) EXPECT_EQ(c, 1);
  // TransformEx is refused on float networks, so hidden stays empty for them.
  if (d.type != 6) {
    out.hidden.assign(static_cast<std::size_t>(windows) * hidden_width, 0);
    module m(r.res);
    std::vector<int> ex(windows, 0);
    for (int i = 0; i < windows; ++i)
      EXPECT_EQ(netcalc::module_transform_ex(m.h, frames.data() + static_cast<std::size_t>(i) * d.feat_dim,
                                             out.hidden.data() + static_cast<std::size_t>(i) * hidden_width,
                                             i == windows - 1, &ex[i]),
                0);
  }
  return out;
}

TEST(Netcalc, ToolNetworksAgainstDoublePrecision) {
  // 61 = 15 * 4 + 1, so the last batch holds a single window.
  const int windows = 61;
  const struct {
    const char* what;
    int type;
    double tolerance;  // of |out - ref| / max(1, |ref|) for float, absolute otherwise
  } cases[] = {{"float", 6, 1e-5}, {"16-bit", 0, std::ldexp(1.0, -8)}, {"8-bit hidden", 1, std::ldexp(1.0, -6)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dnnblob::net_options o;
    o.seed = 11;
    o.type = c.type;
    o.sizes = {64, 64, 20};
    const dnnblob::net_desc d = dnnblob::make_net(o);
    // The last window starts at frame 60 and reads 11 frames, up to frame 70; 72 are made.
    const std::vector<float> frames = dnnblob::frames(d, windows + d.window, 3);
    const run_result got = run_windows(d, true, frames, windows);
    ASSERT_EQ(got.outputs.size(), static_cast<std::size_t>(windows) * 20);
    double worst = 0.0, spread = 0.0;
    for (int i = 0; i < windows; ++i) {
      const std::vector<double> ref = dnnblob::reference_outputs(d, frames.data() + static_cast<std::size_t>(i) * 39);
      for (int k = 0; k < 20; ++k) {
        const double diff = std::fabs(got.outputs[static_cast<std::size_t>(i) * 20 + k] - ref[k]);
        // Float error grows with the value, so it is taken relative to it, but never divided by
        // less than 1. The fixed-point forms have a fixed step and are judged by absolute error.
        const double err = c.type == 6 ? diff / std::max(1.0, std::fabs(ref[k])) : diff;
        worst = std::max(worst, err);
        spread = std::max(spread, std::fabs(ref[k]));
      }
    }
    EXPECT_LE(worst, c.tolerance) << "largest error " << worst;
    // Outputs near zero would meet any absolute tolerance, so the comparison must have seen larger
    // ones.
    EXPECT_GT(spread, 0.5);  // the outputs are not all near zero
    std::printf("%s: largest error %.3g (outputs up to %.3g)\n", c.what, worst, spread);
  }
}

TEST(Netcalc, VectorAndPlainProductsAreBitIdentical) {
  for (const int type : {0, 1, 6}) {
    SCOPED_TRACE(type);
    dnnblob::net_options o;
    o.seed = 23;
    o.type = type;
    o.sizes = {64, 64, 20};
    const dnnblob::net_desc d = dnnblob::make_net(o);
    // 30 windows make seven full batches and one of two.
    const std::vector<float> frames = dnnblob::frames(d, 30 + d.window, 9);
    const run_result plain = run_windows(d, true, frames, 30);
    const run_result vec = run_windows(d, false, frames, 30);
    ASSERT_EQ(plain.outputs.size(), vec.outputs.size());
    // Comparing bytes also tells 0 from -0, which == would not.
    EXPECT_EQ(std::memcmp(plain.outputs.data(), vec.outputs.data(), plain.outputs.size() * sizeof(float)), 0);
    EXPECT_EQ(plain.hidden, vec.hidden);
  }
  // Puts the switch back to the vector products, since run_windows leaves it as last set.
  netcalc::set_plain_products(false);
}

TEST(Netcalc, HiddenValuesGiveTheOutputsThroughTheRecord) {
  // The host's own output layer from TransformEx and the record equals Transform's outputs.
  dnnblob::net_options o;
  o.sizes = {64, 64, 20};
  // One extra bit makes the multiplier 2. With none it would be 0, and the plain multiplication
  // below would wipe out the sum.
  o.extra_bias_bits = 1;
  const dnnblob::net_desc d = dnnblob::make_net(o);
  const std::vector<float> frames = dnnblob::frames(d, 8 + d.window, 4);
  const run_result got = run_windows(d, true, frames, 8);
  // A second resource of the same description; the hidden values came from the one inside
  // run_windows, which is gone by now.
  resource r(d);
  MLPHid2OutParam p;
  ASSERT_EQ(netcalc::get_hid2out_param(r.res, &p), 0);
  ASSERT_EQ(p.shift_multiplier, 2);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < p.output_width; ++k) {
      // Unsigned, because the 32-bit sums may wrap, which is undefined for signed integers.
      std::uint32_t acc = 0;
      for (int c = 0; c < p.hidden_width; ++c)
        acc += static_cast<std::uint32_t>(p.weights[k * p.hidden_width + c] *
                                          got.hidden[static_cast<std::size_t>(i) * p.hidden_width + c]);
      const std::int32_t z = static_cast<std::int32_t>(acc) * p.shift_multiplier + p.biases[k];
      // Scaled in double and rounded to float once, which is what makes exact equality a fair
      // demand.
      EXPECT_EQ(static_cast<float>(static_cast<double>(z) * p.output_scale), got.outputs[i * 20 + k]);
    }
}

}  // namespace
