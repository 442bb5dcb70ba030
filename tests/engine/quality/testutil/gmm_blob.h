#pragma once
// Writes mixture model blobs for the tests and fuzz seeds: C classes, one group each, with the
// given Gaussians (constant, 16 means, 16 inverse standard deviations in Q15).
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tonal_testutil {

struct GmmGaussian {
  int32_t constant;
  std::array<int16_t, 16> mean;
  std::array<int16_t, 16> inv_std;
};

// classes[c] lists class c's Gaussians; the last class is speech.
inline std::vector<uint8_t> gmm_blob(const std::vector<std::vector<GmmGaussian>>& classes) {
  const int c_count = static_cast<int>(classes.size());
  int g_total = 0;
  for (const auto& c : classes) g_total += static_cast<int>(c.size());
  const int32_t off_counts = 1136, off_classes = off_counts + 4 * c_count, off_list = off_classes + 16 * c_count,
                off_groups = off_list + 2 * c_count + (c_count % 2) * 2, off_gauss = off_groups + 8 * c_count;
  std::vector<uint8_t> b(static_cast<size_t>(off_gauss + 96 * g_total), 0);
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); };
  put32(0, off_counts);
  put32(16, off_classes);
  put32(20, off_list);
  put32(28, off_groups);
  put32(36, off_gauss);
  put16(108, static_cast<int16_t>(c_count));
  int g_at = 0;
  for (int c = 0; c < c_count; ++c) {
    put16(static_cast<size_t>(off_counts + 4 * c), 1);            // one group
    put16(static_cast<size_t>(off_classes + 16 * c), static_cast<int16_t>(c));      // first in the list
    put16(static_cast<size_t>(off_classes + 16 * c + 8), static_cast<int16_t>(c));  // its count entry
    put16(static_cast<size_t>(off_list + 2 * c), static_cast<int16_t>(c));          // group c
    put16(static_cast<size_t>(off_groups + 8 * c), static_cast<int16_t>(classes[static_cast<size_t>(c)].size()));
    put16(static_cast<size_t>(off_groups + 8 * c + 4), static_cast<int16_t>(g_at));
    for (const auto& g : classes[static_cast<size_t>(c)]) {
      const size_t at = static_cast<size_t>(off_gauss + 96 * g_at);
      put32(at, g.constant);
      for (int d = 0; d < 16; ++d) {
        put16(at + 16 + 2 * static_cast<size_t>(d), g.mean[static_cast<size_t>(d)]);
        put16(at + 48 + 2 * static_cast<size_t>(d), g.inv_std[static_cast<size_t>(d)]);
      }
      ++g_at;
    }
  }
  return b;
}

}  // namespace tonal_testutil
