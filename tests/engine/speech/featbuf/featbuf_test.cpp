// The speech feature buffers: formats, frame heads, dumps and pools.
#include "engine/speech/featbuf/feature_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"

namespace {

// The frame head is stored high byte first, so it is put together byte by byte, whatever the order
// of the host. The cast on the first byte keeps its shift by 24 out of the sign bit of an int.
std::uint32_t be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Value q of frame t is t + q / 100, which makes every position recognisable. An ASSERT here
// leaves only this helper, and the calling test runs on.
void fill(feature_buffer<float>* b, int frames, int width) {
  std::vector<float> f(static_cast<std::size_t>(width));
  for (int t = 0; t < frames; ++t) {
    for (int q = 0; q < width; ++q) f[q] = t + q / 100.0f;
    ASSERT_EQ(b->write(f.data(), static_cast<std::uint32_t>(f.size() * 4)), 0);
  }
}

TEST(FeatureBuffers, FormatsAndLimits) {
  mfcc_buffer m;
  ftbk_buffer f;
  // The capacities are bytes for 6000 frames of floats: 39 x 4 x 6000 = 936000 and 120 x 4 x 6000
  // = 2880000. set_dims answers the same product, 24 x 3 x 4 x 6000 = 1728000.
  EXPECT_EQ(m.dim() * m.order(), 39);
  EXPECT_EQ(m.init_capacity(), 936000);
  EXPECT_EQ(f.dim() * f.order(), 120);
  EXPECT_EQ(f.init_capacity(), 2880000);
  // make_new hands over a new buffer of the same format, which the caller has to delete.
  feature_buffer<float>* fresh = f.make_new();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->dim(), 40);
  EXPECT_EQ(fresh->order(), 3);
  EXPECT_EQ(fresh->init_capacity(), 2880000);
  delete fresh;
  EXPECT_EQ(m.set_dims(24, 3, 6000), 1728000);
}

TEST(FeatureBuffers, FrameHeadAndBinaryDumpReadBack) {
  mfcc_buffer m;
  fill(&m, 100, 39);
  frame_head h{};
  // The first field counts values and not frames: 100 x 39 = 3900. With the flag true the frame
  // size is 39 x 4 = 156 bytes, with false only the 13 statics, 52 bytes.
  m.frame_info(&h, true);
  const auto* p = reinterpret_cast<const unsigned char*>(&h);
  EXPECT_EQ(be32(p), 3900u);
  EXPECT_EQ(be32(p + 4), 100000u);
  EXPECT_EQ(p[8] << 8 | p[9], 156);
  EXPECT_EQ(p[10] << 8 | p[11], 0x2B06);
  m.frame_info(&h, false);
  EXPECT_EQ(p[8] << 8 | p[9], 52);

  testutil::ScratchDir dir("/tmp/vek_featbuf_XXXXXX");
  const std::string path = dir / "dump.mfc";
  ASSERT_TRUE(m.save_binary(path.c_str(), true, true));
  EXPECT_EQ(testutil::ReadText(path).size(), 12u + 3900u * 4u);
  mfcc_buffer back;
  ASSERT_TRUE(back.test_load_data(path.c_str(), true, true));
  ASSERT_EQ(back.data_size(), m.data_size());
  std::vector<float> a(3900), b(3900);
  std::uint32_t size = 3900 * 4 + 12;
  std::vector<char> raw(size);
  ASSERT_TRUE(back.copy_out(raw.data(), &size, false, true));
  std::memcpy(b.data(), raw.data(), 3900 * 4);
  // copy_out also writes the size, so the room has to be set again before each call.
  size = 3900 * 4 + 12;
  ASSERT_TRUE(m.copy_out(raw.data(), &size, false, true));
  std::memcpy(a.data(), raw.data(), 3900 * 4);
  EXPECT_EQ(a, b);

  testutil::WriteText(dir / "empty.mfc", "");
  EXPECT_FALSE(back.test_load_data((dir / "empty.mfc").c_str(), true, true));
}

TEST(FeatureBuffers, OnePoolPerTypeWithItsFirstBlock) {
  heap_mgr heap;
  mfcc_buffer* m = nullptr;
  // The first request makes the pool, with a first block of 1. The 99 passed to get_heap_pool
  // below has no effect on a pool that exists already.
  ASSERT_EQ(alloc_custom_type(&heap, &m), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(get_heap_pool<mfcc_buffer>(&heap, 99)->first_size(), 1u);
  EXPECT_EQ(get_heap_pool<mfcc_buffer>(&heap, 99)->growth_size(), 10u);
  fill(m, 3, 39);
  EXPECT_EQ(free_custom_type(m, &heap), 0);
  EXPECT_EQ(m->data_size(), 3u * 156u);  // still readable until handed out again
  mfcc_buffer* again = nullptr;
  ASSERT_EQ(alloc_custom_type(&heap, &again), 0);
  EXPECT_EQ(again, m);
  EXPECT_EQ(again->data_size(), 0u);  // rewound when handed out

  ftbk_buffer* f = nullptr;
  // A null object or a null heap answers 6, and the failed request leaves the caller's pointer
  // null.
  EXPECT_EQ(free_custom_type(f, &heap), 6);
  ftbk_buffer outside;
  EXPECT_EQ(free_custom_type(&outside, &heap), 0);  // made the pool: first block 20
  EXPECT_EQ(get_heap_pool<ftbk_buffer>(&heap, 1)->first_size(), 20u);
  EXPECT_EQ(alloc_custom_type(nullptr, &f), 6);
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(alloc_custom_type(&heap, &f), 0);
  EXPECT_EQ(f->dim(), 40);
}

}  // namespace
