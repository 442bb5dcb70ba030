/*
 * Reduces a list of frame levels to three percentile values and a speech level, by way of a sorted
 * copy taken from the pool and a histogram filled from the largest level down.
 */
#include "engine/quality/tonal_percentile.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {

int32_t percentile_estimate(pool* p, const float* levels, int32_t count, percentiles* out) {
  *out = percentiles{};
  if (!levels || count <= 0) return TONAL_OK;
  // 80 levels are all kept and 81 leave 41, so n stays above 0.
  const int32_t skip = count > 80 ? 20 : 0;
  const int32_t n = count - 2 * skip;
  auto* v = static_cast<float*>(pool_alloc(p, sizeof(float) * static_cast<size_t>(n)));
  if (!v) return TONAL_E_NOMEM;
  std::memcpy(v, levels + skip, sizeof(float) * static_cast<size_t>(n));
  std::sort(v, v + n);
  float lo = 1000, hi = -1000;
  for (int32_t i = 0; i < n; ++i) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
  const float width = (hi - lo) / 100;
  constexpr int bins = 104;
  int32_t counts[bins] = {};
  float values[bins] = {};
  for (int32_t i = n - 1; i >= 0; --i) {
    int k = 0;
    while (k + 1 < bins && lo + (k + 1) * width < v[i] && lo + (k + 1) * width <= hi + width / 5) ++k;
    ++counts[k];
    // The bin's levels lie side by side from index i upwards, so with three of them v[i + 1] is
    // the middle one.
    values[k] = v[std::min(i + counts[k] / 2, n - 1)];
  }
  pool_free(p, v);
  const auto first_past = [&](double share) {
    int64_t sum = 0;
    for (int k = 0; k < bins; ++k) {
      sum += counts[k];
      if (static_cast<double>(sum) / n > share && values[k] != 0) return values[k];
    }
    return 0.0f;
  };
  out->p15 = first_past(0.15);
  out->p85 = first_past(0.85);
  out->p95 = first_past(0.95);
  out->speech = out->p95 - out->p85 > 5 ? out->p95 : out->p85;
  return TONAL_OK;
}

}  // namespace tonal
