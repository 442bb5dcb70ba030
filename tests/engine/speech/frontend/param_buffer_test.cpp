// The parameter buffer: when frames leave it, and their deltas and accelerations.
#include "engine/speech/frontend/param_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/speech/frontend/mfcc_cfg.h"

namespace {

struct sink {
  std::vector<std::vector<float>> frames;
  int width = 3;
  static int take(mfcc_ns::frame_record* f, void* owner) {
    auto* s = static_cast<sink*>(owner);
    s->frames.emplace_back(f->stat, f->stat + s->width);
    return 0;
  }
};

// A one-value buffer (S = 0) with windows 2 and 2.
struct one_value : ::testing::Test {
  void SetUp() override {
    mfcc_cfg c;
    c.NUMCEPS = 0;
    ASSERT_EQ(buf.init(&c, 0), 0);
    ASSERT_EQ(buf.ring_size(), 9);
    buf.set_callback(&sink::take, &out);
  }
  void push(float v) { buf.push_frame(&v); }
  mfcc_ns::param_buffer buf;
  sink out;
};

TEST_F(one_value, TheFirstFrameLeavesWhileTheFifthIsPushed) {
  for (int i = 0; i < 4; ++i) push(static_cast<float>(i));
  EXPECT_TRUE(out.frames.empty());
  push(4);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames[0][0], 0.0f);
  for (int i = 5; i < 30; ++i) push(static_cast<float>(i));  // the ring wraps several times
  buf.flush();
  ASSERT_EQ(out.frames.size(), 30u);
  // A ramp: deltas 1 inside, reduced at both ends where the end frames are replicated.
  for (int t = 0; t < 30; ++t) {
    EXPECT_EQ(out.frames[t][0], static_cast<float>(t)) << t;  // every frame once, in order
    const float want = t == 0 || t == 29 ? 0.5f : (t == 1 || t == 28 ? 0.8f : 1.0f);
    EXPECT_FLOAT_EQ(out.frames[t][1], want) << t;
  }
  EXPECT_FLOAT_EQ(out.frames[15][2], 0.0f);
  // Acceleration of frame 0 from deltas 0.5 (replicated), 0.5, 0.8, 1.0: (1 (0.8 - 0.5) + 2 (1.0 - 0.5)) / 10.
  EXPECT_FLOAT_EQ(out.frames[0][2], 0.13f);
}

TEST_F(one_value, FourFramesLeaveOnlyAtTheFlush) {
  for (int i = 0; i < 4; ++i) push(static_cast<float>(i * i));
  EXPECT_TRUE(out.frames.empty());
  buf.flush();
  ASSERT_EQ(out.frames.size(), 4u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(out.frames[t][0], static_cast<float>(t * t));
  // Delta of frame 1 from 0, 0, 1, 4, 9 (frame 0 replicated): (1 (4 - 0) + 2 (9 - 0)) / 10.
  EXPECT_FLOAT_EQ(out.frames[1][1], 2.2f);
  buf.flush();  // nothing held: nothing more
  EXPECT_EQ(out.frames.size(), 4u);
}

TEST_F(one_value, OneFrameLeavesWithZeroDeltas) {
  push(7.0f);
  buf.flush();
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames[0], (std::vector<float>{7.0f, 0.0f, 0.0f}));
}

TEST_F(one_value, ResetDropsHeldFrames) {
  push(1);
  push(2);
  buf.reset();
  push(5);
  buf.flush();
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames[0][0], 5.0f);
}

TEST(ParamBuffer, SetsAndCodes) {
  mfcc_ns::param_buffer b;
  mfcc_cfg c;
  EXPECT_EQ(b.init(&c, 2), static_cast<int>(0x80000000));
  c.FTBKNUMCEPS = 39;
  c.FTBKDELTAWINDOW = 3;
  ASSERT_EQ(b.init(&c, 1), 0);
  EXPECT_EQ(b.dim(), 120);
  EXPECT_EQ(b.ring_size(), 11);
  int v = 0;
  EXPECT_EQ(b.get_value(2, &v), 6);
  EXPECT_EQ(b.set_value(0, 0), 6);   // a window below 1
  EXPECT_EQ(b.set_value(0, 4), 6);   // 2 x 4 + 2 x 2 + 1 = 13 slots: more than the ring holds
  EXPECT_EQ(b.set_value(3, 40), 6);  // wider than the ring's vectors
  EXPECT_EQ(b.set_value(1, 1), 0);
  EXPECT_EQ(b.get_value(1, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(b.set_value(3, 12), 0);
  EXPECT_EQ(b.dim(), 39);
}

}  // namespace
