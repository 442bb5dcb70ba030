// The valid-data filter over generated signals: when it starts measuring, where it opens, what
// reaches the target, flushing and resetting.
#include "engine/data/valid_data_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Samples alternating between +a and -a: every frame's deviation from its mean is a.
void square(std::vector<short>* s, int samples, short a) {
  for (int i = 0; i < samples; ++i) s->push_back(static_cast<short>(i % 2 ? -a : a));
}

std::vector<short> held(data_buffer<short>& b) {
  std::vector<short> v(b.data_size() / 2);
  std::vector<char> out(b.data_size() + 12);
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  EXPECT_TRUE(b.copy_out(out.data(), &size, false, false));
  std::memcpy(v.data(), out.data(), v.size() * 2);
  return v;
}

// Feeds the signal in chunks of chunk_bytes until the filter opens; the bytes fed by then.
std::size_t feed_until_open(valid_data_filter& f, const std::vector<short>& signal, std::size_t chunk_bytes,
                            audio_buffer* target) {
  const char* p = reinterpret_cast<const char*>(signal.data());
  const std::size_t total = signal.size() * 2;
  std::size_t fed = 0;
  while (fed < total && !f.is_open()) {
    std::size_t n = std::min(chunk_bytes, total - fed);
    EXPECT_EQ(f.append(p + fed, static_cast<std::uint32_t>(n), target), 0);
    fed += n;
  }
  return fed;
}

TEST(ValidDataFilter, SmallChunksCollectUntilEnoughIsHeld) {
  std::vector<short> loud;
  square(&loud, 3000, 2000);
  const char* p = reinterpret_cast<const char*>(loud.data());
  valid_data_filter f;
  audio_buffer target;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(f.append(p + 1000 * i, 1000, &target), 0);
    EXPECT_FALSE(f.is_open()) << i;
  }
  EXPECT_EQ(target.data_size(), 0u);
  // The fifth finds 4,000 bytes held: the 12th frame is loud at once, and all of it passes.
  ASSERT_EQ(f.append(p + 4000, 1000, &target), 0);
  EXPECT_TRUE(f.is_open());
  EXPECT_FALSE(f.has_data());
  EXPECT_EQ(f.start_frame(), 0);
  EXPECT_EQ(target.data_size(), 5000u);
  ASSERT_EQ(f.append(p + 5000, 1000, &target), 0);  // straight through
  EXPECT_EQ(held(target), std::vector<short>(loud.begin(), loud.begin() + 3000));
}

TEST(ValidDataFilter, SpeechAfterSilencePassesFromThirteenStepsBack) {
  // Quiet background of deviation 60, then a tone from frame 102 on (sample 160 x 102). The
  // frame that starts there brings the last-ten average (210) above 2.5 x the running mean (76).
  std::vector<short> signal;
  square(&signal, 160 * 102, 60);
  square(&signal, 160 * 100, 1000);
  valid_data_filter f;
  audio_buffer target;
  std::size_t fed = feed_until_open(f, signal, 3200, &target);
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.start_frame(), 103 - 14);
  // The reserve reader stood 13 steps behind: at frame 90.
  std::vector<short> got = held(target);
  ASSERT_EQ(got.size(), fed / 2 - 160 * 90);
  EXPECT_EQ(got, std::vector<short>(signal.begin() + 160 * 90, signal.begin() + fed / 2));

  // Everything after goes straight through.
  const char* p = reinterpret_cast<const char*>(signal.data());
  ASSERT_EQ(f.append(p + fed, static_cast<std::uint32_t>(signal.size() * 2 - fed), &target), 0);
  EXPECT_EQ(held(target), std::vector<short>(signal.begin() + 160 * 90, signal.end()));
}

TEST(ValidDataFilter, LoudStartOpensOnTheRunningMean) {
  // Quiet start, then a level whose running mean passes 250 once 22 frames are measured.
  std::vector<short> signal;
  square(&signal, 160 * 11, 0);
  square(&signal, 160 * 40, 300);
  valid_data_filter f;
  audio_buffer target;
  feed_until_open(f, signal, 3200, &target);
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.start_frame(), 22 - 14);
}

TEST(ValidDataFilter, SteadySignalOpensAtTheFrameLimit) {
  std::vector<short> flat;
  square(&flat, 160 * 12010, 100);
  valid_data_filter f;
  audio_buffer target;
  std::size_t fed = feed_until_open(f, flat, 3200, &target);
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.start_frame(), 11999 - 14);
  // Frame 11,998 is measured once frame 11,999 is held too.
  EXPECT_EQ(fed, (11999u * 320 + 800 + 3199) / 3200 * 3200);
  EXPECT_EQ(target.data_size(), fed - (11999u - 13) * 320);
}

TEST(ValidDataFilter, FlushAndReset) {
  std::vector<short> quiet;
  square(&quiet, 4000, 10);
  const char* p = reinterpret_cast<const char*>(quiet.data());
  valid_data_filter f;
  audio_buffer target;
  EXPECT_EQ(f.flush(&target), 0);  // nothing collected
  ASSERT_EQ(f.append(p, 1000, &target), 0);
  ASSERT_EQ(f.append(p + 1000, 1000, &target), 0);
  EXPECT_TRUE(f.has_data());
  ASSERT_EQ(f.flush(&target), 0);
  EXPECT_EQ(target.data_size(), 2000u);
  EXPECT_FALSE(f.has_data());
  ASSERT_EQ(f.flush(&target), 0);  // moved, not copied: a second flush adds nothing
  EXPECT_EQ(target.data_size(), 2000u);
  EXPECT_EQ(held(target), std::vector<short>(quiet.begin(), quiet.begin() + 1000));

  // Once open, the filter holds nothing to flush.
  std::vector<short> loud;
  square(&loud, 2500, 2000);
  audio_buffer second;
  ASSERT_EQ(f.append(loud.data(), 5000, &second), 0);
  ASSERT_TRUE(f.is_open());
  EXPECT_EQ(f.flush(&second), 0);
  EXPECT_EQ(second.data_size(), 5000u);

  // Reset: collecting again.
  f.reset();
  EXPECT_FALSE(f.is_open());
  ASSERT_EQ(f.append(p, 1000, &second), 0);
  EXPECT_EQ(second.data_size(), 5000u);
  EXPECT_TRUE(f.has_data());

  EXPECT_EQ(f.append(p, 1000, nullptr), 6);
  EXPECT_EQ(f.append(nullptr, 1000, &second), 6);
  EXPECT_EQ(f.append(p, 0, &second), 6);
  EXPECT_EQ(f.flush(nullptr), 6);
}

}  // namespace
