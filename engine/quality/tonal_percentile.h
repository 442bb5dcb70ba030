#pragma once
// The percentile estimate over a list of frame levels, which the property module runs per speech
// segment and the signal-to-noise check over the whole recording: with more than 80 levels the
// first and last 20 are dropped; the rest are sorted and binned (width (max - min) / 100, from the
// largest down, each bin's value the middle of the levels it holds so far); P15, P85 and P95 are
// the values of the first bins whose cumulative shares pass 0.15, 0.85 and 0.95 (and are not 0);
// the speech level is P95 when P95 - P85 > 5, else P85.
#include <cstdint>

namespace tonal {

struct pool;

struct percentiles {
  float p15 = 0, p85 = 0, p95 = 0;
  float speech = 0;  // P95 or P85
};

// 0, or 7 when the pool has no room for the copy (the result then stays 0).
int32_t percentile_estimate(pool* p, const float* levels, int32_t count, percentiles* out);

}  // namespace tonal
