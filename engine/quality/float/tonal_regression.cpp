/*
 * Turns a stream of frames into rows of values, deltas, accelerations and carried values.
 * regression_push stores a frame in the ring and hands on, through rg_emit, each frame whose four
 * followers have arrived; regression_flush hands on the rest. The received and emitted counts
 * drive both loops, and a nonzero callback code stops either one and is returned.
 */
#include "engine/quality/float/tonal_regression.h"

#include <algorithm>
#include <cstring>

namespace tonal {
namespace {

const float* rg_static(const float_regression* r, int32_t t) {
  // Frame t's output reads frames t - 4 to t + 4, which fill the nine slots exactly; a shorter
  // ring would have overwritten a neighbour still needed.
  return r->statics[std::clamp(t, 0, r->received - 1) % regression_ring];
}

// Delta of value k at frame t (neighbours clamped into the frames received).
float rg_delta(const float_regression* r, int32_t t, int k) {
  float d = 0;
  for (int th = 1; th <= 2; ++th) d += static_cast<float>(th) * (rg_static(r, t + th)[k] - rg_static(r, t - th)[k]);
  return d / 10.0f;
}

int32_t rg_emit(float_regression* r, int32_t t) {
  float out[3 * regression_max_values + regression_max_carried];
  const int n = r->dims;
  const int32_t last = r->received - 1;
  for (int k = 0; k < n; ++k) {
    out[k] = rg_static(r, t)[k];
    out[n + k] = rg_delta(r, t, k);
    float a = 0;
    for (int th = 1; th <= 2; ++th)
      a += static_cast<float>(th) * (rg_delta(r, std::min(t + th, last), k) - rg_delta(r, std::max(t - th, 0), k));
    out[2 * n + k] = a / 10.0f;
  }
  for (int c = 0; c < r->carried; ++c) out[3 * n + c] = r->carry[t % regression_ring][c];
  return r->output ? r->output(r->user, out) : 0;
}

}  // namespace

void regression_init(float_regression* r, int32_t dims, int32_t carried, regression_output output, void* user) {
  std::memset(r, 0, sizeof(*r));
  r->dims = std::clamp(dims, 1, regression_max_values);
  r->carried = std::clamp(carried, 0, regression_max_carried);
  r->output = output;
  r->user = user;
}

// The old ring contents may stay, since rg_static clamps to the frames received.
void regression_reset(float_regression* r) { r->received = r->emitted = 0; }

int32_t regression_push(float_regression* r, const float* statics, const float* carried) {
  const int32_t at = r->received % regression_ring;
  std::memcpy(r->statics[at], statics, sizeof(float) * static_cast<size_t>(r->dims));
  for (int c = 0; c < r->carried; ++c) r->carry[at][c] = carried ? carried[c] : 0.0f;
  ++r->received;
  // Frame t needs the statics up to t + 4 (its deltas' neighbours at t + 2 need t + 4).
  while (r->emitted + 4 < r->received) {
    const int32_t rc = rg_emit(r, r->emitted++);
    if (rc != 0) return rc;
  }
  return 0;
}

int32_t regression_flush(float_regression* r) {
  while (r->emitted < r->received) {
    const int32_t rc = rg_emit(r, r->emitted++);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace tonal
