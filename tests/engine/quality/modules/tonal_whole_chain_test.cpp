// The whole shipped chain (detector, properties, speech evaluation, rate and noise, network,
// decisions) over short synthetic recordings: every check writes its item, silence fails check 3,
// and a wav head at another rate leaves item 1 alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/hmm_record.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "tests/engine/quality/testutil/wav_bytes.h"
#include "engine/quality/tonal_instance.h"

namespace tonal_whole_chain_test {

// The text sets only tonal_modules, so every other setting keeps its default, and the items and
// values expected below depend on those defaults. The # separates the module names.
constexpr const char* k_chain =
    "tonal_modules = TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#TonalMlpFeaModEx#TonalExpDtctMod";

// Runs one engine with one instance over the chain. The members initialise in declaration order,
// which matters here: desc takes the address of user, and resources takes pointers into model, hmm
// and network, so these must stay declared first and must not be resized afterwards. A copied
// Whole would still point into the object it was copied from.
struct Whole {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  std::vector<uint8_t> hmm = tonal_testutil::hmm_record();
  std::vector<uint8_t> network = tonal_testutil::image_record(dnnblob::blob(tonal_testutil::snr_network()));
  // A record whose length word counts only itself: 4 bytes in all, with no image behind it.
  uint32_t empty = 4;
  void* resources[4] = {model.data(), hmm.data(), &empty, network.data()};
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  Whole() : desc(tonal_testutil::chunk_desc(&user)) {
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 4, k_chain), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
    EXPECT_EQ(tonal::start(i), 0);
  }
  ~Whole() {
    // The instance goes before the engine that made it. Only after both are gone must the pool
    // hold no chunks, which makes the last check a leak test.
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  // Writes the bytes as one recording and collects the present items.
  std::vector<TonalResultItem> check(const std::vector<uint8_t>& bytes) {
    TonalAudioRecord r{const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 0, 2};
    EXPECT_EQ(tonal::audio_write(i, &r), 0);
    TonalResult* result = nullptr;
    EXPECT_EQ(tonal::get_result(i, &result), 0);
    std::vector<TonalResultItem> out;
    // Copies the items by value, so the list doesn't depend on the result's own storage. A null
    // result gives an empty list.
    for (int32_t k = 0; result && k < result->count; ++k) out.push_back(*result->items[k]);
    return out;
  }
};

std::vector<uint8_t> samples(const std::vector<int16_t>& x) {
  std::vector<uint8_t> out;
  tonal_testutil::append_samples(&out, x);
  return out;
}

TEST(TonalWholeChain, SilenceFailsNoInputAndWritesEveryOtherCheck) {
  Whole w;
  const std::vector<TonalResultItem> items = w.check(samples(std::vector<int16_t>(32000, 0)));
  std::vector<int32_t> indices;
  for (const TonalResultItem& it : items) indices.push_back(it.index);
  EXPECT_EQ(indices, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));  // tonal_time_len 0 skips 1 and 2
  ASSERT_FALSE(items.empty());
  // The list holds only the items present, so positions differ from check numbers: items[0] is
  // check 3 and items[2] is check 5.
  EXPECT_EQ(items[0].code, 1003);
  EXPECT_EQ(items[0].value, 0);
  EXPECT_EQ(items[2].code, 1000);  // no speech samples: item 5 passes with tonal_min_speech_energy
  EXPECT_EQ(items[2].value, 60);
}

TEST(TonalWholeChain, AWavHeadAtAnotherRateLeavesOnlyItem1) {
  Whole w;
  std::vector<int16_t> x(16000);
  for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<int16_t>(6000 * std::sin(0.2 * static_cast<double>(k)));
  // The head announces 16000 samples of 2 bytes, so 32000 bytes of data, and must come before the
  // samples are appended.
  std::vector<uint8_t> bytes = tonal_testutil::wav_head(44, 1, 8000, 16, static_cast<uint32_t>(x.size() * 2));
  tonal_testutil::append_samples(&bytes, x);
  const std::vector<TonalResultItem> items = w.check(bytes);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].index, 1);
  EXPECT_EQ(items[0].code, 1001);
  // The item's value is the rate read from the head.
  EXPECT_EQ(items[0].value, 8000);
}

}  // namespace tonal_whole_chain_test
