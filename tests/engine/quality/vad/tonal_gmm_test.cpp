// The model check's mixture model: the blob checked at load and the int16 scorer, pinned on
// small hand-made models.
#include "engine/quality/vad/tonal_gmm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/quality/testutil/gmm_blob.h"

namespace tonal_gmm_test {

using tonal_testutil::GmmGaussian;

// Builds a Gaussian whose score depends on x[0] alone when the other cepstra are 0. The largest
// int16 inverse deviation is just under one, so after the shift by 15 a positive difference loses
// one (100 gives 99) while a negative one keeps its size (-900 stays -900).
GmmGaussian gmm_at(int16_t mean0, int32_t constant) {
  GmmGaussian g{constant, {}, {}};
  g.mean[0] = mean0;
  for (int d = 0; d < 13; ++d) g.inv_std[static_cast<size_t>(d)] = 32767;  // 14 ... 16 carry no weight
  return g;
}

TEST(TonalGmm, ScoresArePinnedOnAHandMadeModel) {
  // Silence near 0, noise near 1000, speech two equal Gaussians near 100.
  const auto blob = tonal_testutil::gmm_blob({{gmm_at(0, 1000)}, {gmm_at(1000, 1000)}, {gmm_at(100, 1000), gmm_at(100, 1000)}});
  tonal::gmm_model m;
  ASSERT_EQ(tonal::gmm_load(&m, blob.data(), blob.size()), 0);
  // s has room for three scores, so a wrong class count has to stop the test before the scorer
  // writes.
  ASSERT_EQ(m.classes, 3);
  int16_t x[16] = {};
  x[0] = 100;
  x[14] = 30000;  // past the 13 cepstra: no weight
  int32_t s[3];
  tonal::gmm_score(m, x, s);
  // z = (100 - mean) x 32767 >> 15: 99 (silence), -900 (noise), 0 (speech).
  EXPECT_EQ(s[0], (1000 - 99 * 99) / 2);
  EXPECT_EQ(s[1], (1000 - 900 * 900) / 2);
  EXPECT_EQ(s[2], 500 + 5182);  // two equal scores add ln 2 (5182 units)
  EXPECT_TRUE(tonal::gmm_frame_passes(m, x, 0));
  x[0] = -50;  // silence (-750) beats speech (-10750 + 5182)
  EXPECT_FALSE(tonal::gmm_frame_passes(m, x, 0));
  // Speech is 100 from both its means: (1000 - 100 * 100) / 2 = -4500, plus 5182 is 682. The lead
  // of 182 over silence is above 0 but below 200.
  x[0] = 0;  // speech 682 against silence 500: passes, not with a threshold of 200
  EXPECT_TRUE(tonal::gmm_frame_passes(m, x, 0));
  EXPECT_FALSE(tonal::gmm_frame_passes(m, x, 200));

  // The sum is the larger score plus a correction that shrinks with the gap: a gap of 4095 still
  // adds 168, one of 4096 adds nothing. The floor acts as the neutral element, and a sum at
  // INT32_MAX stays there instead of wrapping.
  struct Add {
    int32_t a, b, want;
  } adds[] = {{0, 0, 5182}, {1000, 0, 1000 + 2854}, {0, 4095, 4095 + 168}, {0, 4096, 4096},
              {tonal::gmm_score_floor, -5, -5}, {INT32_MAX, INT32_MAX, INT32_MAX}};
  for (const auto& a : adds) EXPECT_EQ(tonal::gmm_log_add(a.a, a.b), a.want) << a.a << " + " << a.b;
}

TEST(TonalGmm, BlobsPointingOutsideAreRefused) {
  const auto good = tonal_testutil::gmm_blob({{gmm_at(0, 1000)}, {gmm_at(100, 1000)}});
  auto put16 = [](std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  int32_t off_counts, off_classes, off_list, off_groups;
  // The table offsets are read from the blob's own head, so the edits below follow the tables
  // wherever the builder puts them.
  std::memcpy(&off_counts, &good[0], 4);
  std::memcpy(&off_classes, &good[16], 4);
  std::memcpy(&off_list, &good[20], 4);
  std::memcpy(&off_groups, &good[28], 4);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> bad;
  // Each case edits a fresh copy of the good blob, so a refusal can only come from that one
  // change.
  auto with = [&](const char* name, auto edit) {
    auto b = good;
    edit(b);
    bad.emplace_back(name, b);
  };
  with("short head", [](std::vector<uint8_t>& b) { b.resize(1135); });
  with("truncated Gaussians", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); });
  with("no classes", [&](std::vector<uint8_t>& b) { put16(b, 108, 0); });
  with("more classes than entries", [&](std::vector<uint8_t>& b) { put16(b, 108, 200); });
  with("negative class offset", [&](std::vector<uint8_t>& b) { put32(b, 16, -16); });
  with("count entry outside", [&](std::vector<uint8_t>& b) { put16(b, static_cast<size_t>(off_classes + 8), 30000); });
  with("group list outside", [&](std::vector<uint8_t>& b) { put16(b, static_cast<size_t>(off_counts), 20000); });
  with("group number outside", [&](std::vector<uint8_t>& b) { put16(b, static_cast<size_t>(off_list), -1); });
  // The blob holds two Gaussians in all, so a group claiming three reaches past the end.
  with("Gaussians outside", [&](std::vector<uint8_t>& b) { put16(b, static_cast<size_t>(off_groups), 3); });
  with("negative first Gaussian", [&](std::vector<uint8_t>& b) { put16(b, static_cast<size_t>(off_groups + 4), -1); });
  tonal::gmm_model m;
  // Loading the good blob first leaves m pointing at it; the first refusal below must therefore
  // clear the pointer, not merely leave it unset.
  EXPECT_EQ(tonal::gmm_load(&m, good.data(), good.size()), 0);
  for (const auto& [name, b] : bad) {
    EXPECT_EQ(tonal::gmm_load(&m, b.data(), b.size()), 3) << name;
    EXPECT_EQ(m.blob, nullptr) << name;
  }
  // A group without Gaussians is skipped: its class scores the floor.
  auto empty = good;
  // Unlike a class count of 0, a Gaussian count of 0 is valid and must load.
  put16(empty, static_cast<size_t>(off_groups), 0);
  ASSERT_EQ(tonal::gmm_load(&m, empty.data(), empty.size()), 0);
  int16_t x[16] = {};
  int32_t s[2];
  tonal::gmm_score(m, x, s);
  EXPECT_EQ(s[0], tonal::gmm_score_floor);
}

}  // namespace tonal_gmm_test
