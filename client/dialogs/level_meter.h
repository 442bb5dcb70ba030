#pragma once
// The input level of one captured block of 16-bit little-endian samples: the largest
// min(maxLevel, |s| * gain / fullScale * maxLevel) of its samples, computed in that order in
// floating point and truncated; 0 for an empty block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

inline int PeakLevel(const char* data, int count, double gain, double fullScale, int maxLevel) {
  int level = 0;
  for (int i = 0; i + 1 < count; i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, data + i, 2);
    const double scaled = std::min(static_cast<double>(maxLevel),
                                   std::abs(static_cast<int>(sample)) * gain / fullScale * maxLevel);
    level = std::max(level, static_cast<int>(scaled));
  }
  return level;
}
