#pragma once
// The regression of the floating-point front ends: each frame's values get their deltas and
// accelerations (windows of 2, d_t = sum over theta of theta (c_{t+theta} - c_{t-theta}) / 10),
// frames before the first and, at the flush, after the last replaced by the first and the last.
// A ring of 9 frames: a frame is handed to the callback once the frame four later has arrived
// (the fifth input gives the first output), or at the flush. Each frame may carry values that
// pass through unregressed (the pitch analyser's strength).
#include <cstdint>

namespace tonal {

struct pool;

inline constexpr int regression_ring = 9;
inline constexpr int regression_max_values = 13;
inline constexpr int regression_max_carried = 1;

// values: dims statics, then dims deltas, dims accelerations, then the carried values.
using regression_output = int32_t (*)(void* user, const float* values);

struct float_regression {
  int32_t dims;
  int32_t carried;
  regression_output output;
  void* user;
  float statics[regression_ring][regression_max_values];
  float carry[regression_ring][regression_max_carried];
  int32_t received;  // frames stored
  int32_t emitted;   // frames handed on
};

void regression_init(float_regression* r, int32_t dims, int32_t carried, regression_output output, void* user);
// Clears the positions.
void regression_reset(float_regression* r);
// Stores one frame and hands on every frame that became complete; the callback's nonzero code.
int32_t regression_push(float_regression* r, const float* statics, const float* carried);
// Completes the waiting frames with the last frame for their future neighbours.
int32_t regression_flush(float_regression* r);

}  // namespace tonal
