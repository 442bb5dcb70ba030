// The SNR network of resource 3 as the quality library loads it: the refusals of its blob (with
// the codes TonalInitialize returns) and the forward pass of every network type, plain and SSSE3
// products equal, against the same network in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/ffnet/ffnet_module.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_network.h"

namespace {

void put16(std::string* s, size_t at, int v) {
  const auto x = static_cast<int16_t>(v);
  std::memcpy(s->data() + at, &x, 2);
}

// A blob of N layers of 8 rows (the last 3) over 390 inputs, zero weights, 16-bit.
std::string layered_blob(int layers) {
  std::string s(1148, '\0');
  put16(&s, 0, layers);
  put16(&s, 2, 39);
  put16(&s, 4, 392);
  put16(&s, 6, 3);
  put16(&s, 8, 10);
  size_t body = 0;
  for (int j = 0; j < layers && j < 10; ++j) {
    const int32_t size = j == layers - 1 ? 3 : 8;
    std::memcpy(s.data() + 52 + 4 * j, &size, 4);
    s[98 + j] = 10;
    s[108 + j] = 21;
    body += static_cast<size_t>(size) * (j == 0 ? 390 : 8) * 2 + size * 4;
  }
  return s + std::string(body, '\0');
}

TEST(TonalNetwork, LoadRefusals) {
  const std::string good = dnnblob::blob(tonal_testutil::snr_network());
  auto with = [&](auto edit) {
    std::string b = good;
    edit(&b);
    return b;
  };
  struct Case {
    const char* name;
    std::string blob;
    int32_t rc;
  } cases[] = {
      {"ten layers load", layered_blob(10), 0},
      {"eleven layers", layered_blob(11), 10007},
      {"unknown type", with([](std::string* b) { (*b)[120] = 2; }), -1},
      {"16-bit last size is not the output width", with([](std::string* b) { put16(b, 6, 4); }), -1},
      {"bias bits below the accumulator's", with([](std::string* b) { (*b)[108] = 9; }), -1},
      {"13 x 10 inputs", with([](std::string* b) { put16(b, 2, 13); }), -1},
      {"a body cut short", good.substr(0, good.size() - 1), -1},
      {"a head only", good.substr(0, 1148), -1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> record = tonal_testutil::image_record(c.blob);
    ffnet::dnn_net* net = reinterpret_cast<ffnet::dnn_net*>(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tonal::network_load(record.data(), &net), c.rc) << c.name;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(net != nullptr, c.rc == 0) << c.name;
    tonal::network_release(net);
  }
  ffnet::dnn_net* net = nullptr;
  const uint32_t short_word = 3;
  EXPECT_EQ(tonal::network_load(&short_word, &net), 3);
  EXPECT_EQ(tonal::network_load(nullptr, &net), 3);
}

// TonalInitialize builds the network of a fourth resource and fails with its code.
TEST(TonalNetwork, InitializeTakesTheFourthResource) {
  for (int layers : {2, 11}) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
    std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
    const std::vector<uint8_t> net = tonal_testutil::image_record(layered_blob(layers));
    uint32_t empty = 4;
    void* resources[4] = {model.data(), &empty, &empty, const_cast<uint8_t*>(net.data())};
    TonalEngine e = nullptr;
    testing::internal::CaptureStdout();
    const int32_t rc = tonal::initialize(&e, &desc, resources, 4, nullptr);
    testing::internal::GetCapturedStdout();
    if (layers == 2) {
      ASSERT_EQ(rc, 0);
      ASSERT_NE(e->models.network, nullptr);
      EXPECT_EQ(e->models.network->layers, 2);
      EXPECT_EQ(tonal::uninitialize(e), 0);
    } else {
      EXPECT_EQ(rc, 10007);
    }
    EXPECT_TRUE(user.chunks.empty()) << layers;
  }
}

// Every type's outputs over windows of 390 values: the SSSE3 and plain products give the same
// values, both near the network computed in double precision.
TEST(TonalNetwork, EveryTypePlainAndSsse3EqualAndNearTheReference) {
  struct Case {
    int type;
    double tolerance;
  } cases[] = {  // Q5 hidden activations are 1/32 steps
      {0, 1.0 / 256}, {4, 1.0 / 256}, {1, 1.0 / 32}, {5, 1.0 / 32}, {6, 1e-4}};
  for (const Case& c : cases) {
    const dnnblob::net_desc d = tonal_testutil::snr_network(c.type, 20 + c.type);
    const std::vector<uint8_t> record = tonal_testutil::image_record(dnnblob::blob(d));
    ffnet::dnn_net* net = nullptr;
    ASSERT_EQ(tonal::network_load(record.data(), &net), 0) << c.type;
    const std::vector<float> frames = dnnblob::frames(d, 60, 9);
    std::vector<float> out[2];
    for (int plain = 0; plain < 2; ++plain) {
      net->plain_product = plain == 1;
      ffnet::dnn_module* m = nullptr;
      ASSERT_EQ(ffnet::dnn_module_create(net, tonal::network_act_bits, &m), 0);
      out[plain].assign(6 * 3, 0.0f);
      int counter = 0;
      for (int w = 0; w < 6; ++w)
        ASSERT_EQ(ffnet::dnn_module_transform(m, frames.data() + 390 * w, out[plain].data() + 3 * w, w == 5, &counter), 0);
      EXPECT_EQ(counter, 6);
      ffnet::dnn_module_destroy(m);
    }
    EXPECT_EQ(out[0], out[1]) << c.type;
    for (int w = 0; w < 6; ++w) {
      const std::vector<double> want = dnnblob::reference_outputs(d, frames.data() + 390 * w);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[0][3 * w + k], want[k], c.tolerance) << c.type << " " << w;
    }
    tonal::network_release(net);
  }
}

}  // namespace
