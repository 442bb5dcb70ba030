// The block-RNN scorer over the engine home's librnn.so with a seeded network of tools/netblob:
// the blocks of window_size frames, the padded last block, the outputs against the network's
// oracle, refused resources and networks, and a library that did not load.
#include "engine/speech/scorers/rnn.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/bindings/rnn_lib.h"
#include "tests/engine/speech/scorers/testutil/blob_resource.h"
#include "tools/netblob/ubrnn_record.h"

namespace rnn_scorer_test {

using rnn_ns::rnn;
using rnn_ns::rnn_lib;
using scorer_test::blob_res;

using scorer_test::frames_of;

// The oracle of one block (each block run with a cleared history: flag 1).
void expect_block(const std::vector<std::vector<float>>& out, std::size_t first, int count, netblob::ubrnn_record& net,
                  std::vector<std::vector<float>> block) {
  const auto want = netblob::ubrnn_reference(*net.record(), block);
  for (int i = 0; i < count; ++i)
    for (std::size_t k = 0; k < want[0].size(); ++k)
      ASSERT_NEAR(out[first + static_cast<std::size_t>(i)][k], want[static_cast<std::size_t>(i)][k], 1e-4) << first + i << " " << k;
}

TEST(RnnScorer, OutputsArriveABlockAtATimeAndTheLastBlockIsPadded) {
  const struct {
    int frames;
    std::vector<int> produced;  // after each frame
  } cases[] = {
      {6, {0, 0, 0, 4, 4, 6}},            // a last block of two real frames
      {8, {0, 0, 0, 4, 4, 4, 4, 8}},      // a last frame that completes its block
      {3, {0, 0, 3}},                     // one short block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    blob_res res;
    rnn s(&scorer_test::binding<rnn_lib>());
    ASSERT_EQ(s.load_res(&res), 0);
    ASSERT_EQ(s.start(), 0);
    const auto in = frames_of(c.frames, static_cast<unsigned>(c.frames));
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(8, -99.0f));
    int produced = 0;
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_EQ(s.process_frame(in[static_cast<std::size_t>(i)].data(), out[static_cast<std::size_t>(i)].data(), &produced, 1,
                                i + 1 == c.frames),
                0);
      EXPECT_EQ(produced, c.produced[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(s.delivered(), c.frames);
    for (int b = 0; b * 4 < c.frames; ++b) {
      const int real = std::min(4, c.frames - 4 * b);
      std::vector<std::vector<float>> block(in.begin() + 4 * b, in.begin() + 4 * b + real);
      while (block.size() < 4) block.push_back(in.back());  // padded with the last frame
      expect_block(out, static_cast<std::size_t>(4 * b), real, res.net(), block);
    }
    EXPECT_EQ(s.stop(), 0);
    EXPECT_EQ(s.handle(), 0u);
    EXPECT_EQ(s.stop(), 0);  // no handle
    EXPECT_EQ(s.unload_res(), 0);
  }
}

TEST(RnnScorer, TheResetFlagReachesTheLibrary) {
  blob_res res;
  const auto in = frames_of(8, 5);
  std::vector<std::vector<float>> outs[2];
  for (int flag : {0, 1}) {
    rnn s(&scorer_test::binding<rnn_lib>());
    ASSERT_EQ(s.load_res(&res), 0);
    ASSERT_EQ(s.start(), 0);
    auto& out = outs[flag];
    out.assign(8, std::vector<float>(8, 0.0f));
    int produced = 0;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(s.process_frame(in[static_cast<std::size_t>(i)].data(), out[static_cast<std::size_t>(i)].data(), &produced, flag, i == 7), 0);
    EXPECT_EQ(s.stop(), 0);
  }
  // The first block starts from nothing either way; the second carries the first's history only
  // without the flag.
  EXPECT_EQ(std::vector<std::vector<float>>(outs[0].begin(), outs[0].begin() + 4), std::vector<std::vector<float>>(outs[1].begin(), outs[1].begin() + 4));
  EXPECT_NE(outs[0][4], outs[1][4]);
}

TEST(RnnScorer, RefusalsAndAMissingLibrary) {
  pexapi_test::test_log log;
  auto& lib = scorer_test::binding<rnn_lib>();
  {
    rnn s(&lib);
    EXPECT_EQ(s.load_res(nullptr), 1294);
    float f[8] = {}, o[8] = {};
    int produced = 0;
    EXPECT_EQ(s.process_frame(f, o, &produced, 0, false), 17);  // no instance
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(s.stop(), 0);
  }
  const struct {
    const char* what;
    int window, data_size;
  } refused[] = {{"window_size 0", 0, -1}, {"a blob shorter than its descriptor says", 4, 20000}, {"no blob", 4, 0}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    blob_res res;
    res.window = c.window;
    res.data_size = c.data_size;
    rnn s(&lib);
    EXPECT_EQ(s.load_res(&res), 1281);
  }
  {
    // A resource that describes another network than its blob: the library would read other blocks.
    blob_res res;
    res.fea_dim = 9;
    rnn s(&lib);
    ASSERT_EQ(s.load_res(&res), 0);
    EXPECT_EQ(s.start(), static_cast<int>(0x80000000u));
    EXPECT_EQ(s.handle(), 0u);
  }
  auto& absent = scorer_test::binding<rnn_lib, false>();
  ASSERT_FALSE(absent.loaded());
  blob_res res;
  rnn s(&absent);
  EXPECT_EQ(s.load_res(&res), 48);
  EXPECT_EQ(s.start(), 48);
  EXPECT_EQ(s.unload_res(), 48);
  for (const char* line : {"rnn::load_res rnn res is NULL", "nonexistent-engine-bin\\rnn.dll\" is failed!", "rnn::start loading \"",
                           "rnn::unload_res loading \"", "is not the resource's"})
    EXPECT_NE(log.text().find(line), std::string::npos) << line;
}

}  // namespace rnn_scorer_test
