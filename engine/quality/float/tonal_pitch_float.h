#pragma once
// The floating-point pitch analyser of the quality checks (16 kHz, autocorrelation method): Hann
// frames of 550 samples every 10 ms, autocorrelation by the instance's 1024-point transforms
// normalised by the window's own, up to 15 candidates a frame (parabolic lag, windowed-sinc
// strength), and a path over the frames with octave and voicing-transition costs, decided 50
// frames at a time. Each decided frame's frequency (0 unvoiced), its delta and acceleration, and
// its strength go to the callback.
#include <cstdint>

#include "engine/quality/float/tonal_regression.h"

namespace tonal {

struct pool;
struct spectral_tables;

inline constexpr int fpitch_window = 550;
inline constexpr int fpitch_step = 160;
inline constexpr int fpitch_fft = 1024;
inline constexpr int fpitch_max_candidates = 15;  // the unvoiced one included
inline constexpr int fpitch_block_records = 600;
inline constexpr int fpitch_ring = 11000 + fpitch_window;
inline constexpr int fpitch_decide_after = 50;   // more frames than this since the last decision
inline constexpr int fpitch_path_context = 10;   // frames before the last decided one the path revisits
inline constexpr int fpitch_finish_frames = 6;   // empty frames appended at the finish

struct fpitch_candidate {
  double freq;      // Hz, 0 unvoiced
  double strength;
};

// One frame (264 bytes).
struct fpitch_record {
  double intensity;
  int32_t count;
  fpitch_candidate c[fpitch_max_candidates];
  int32_t chosen;
};
static_assert(sizeof(fpitch_record) == 264);

struct fpitch_block {
  fpitch_block* next;
  fpitch_record r[fpitch_block_records];
};

struct float_pitch {
  pool* p;
  spectral_tables* spectral;
  bool high_pass;  // the instance's switches
  bool raw;        // samples are fed unscaled (else divided by 32768)
  double window[fpitch_window];
  double window_r[fpitch_window];  // the window's normalised autocorrelation
  float ring[fpitch_ring];
  int32_t read, write;
  double hp_x1, hp_x2, hp_y1, hp_y2;
  bool hp_started;
  fpitch_block* blocks;            // the record chain, 600 a block
  fpitch_block** index;            // block pointers by block number
  int32_t index_room;
  int32_t frames;                  // analysed
  int32_t decided;                 // handed on
  double path_value[128][fpitch_max_candidates];
  int32_t path_back[128][fpitch_max_candidates];
  float_regression regression;
};

// 0, or 1 when the pool has no room.
int32_t fpitch_create(pool* p, spectral_tables* spectral, regression_output output, void* user, float_pitch** out);
// Appends a block of 160 samples and analyses every frame now available; decides when more than
// 50 frames wait. *delivered gets the frames handed on. 0, or 1 when the regression fails or the
// pool has no room for records.
int32_t fpitch_process(float_pitch* f, const int16_t* samples, int32_t* delivered);
// Six empty frames, the path over the rest, the regression flushed.
int32_t fpitch_finish(float_pitch* f, int32_t* delivered);
// Frames, ring and path cleared (the records are kept for reuse).
void fpitch_reset(float_pitch* f);
void fpitch_destroy(float_pitch* f);
// Frame i's record (i < frames).
fpitch_record* fpitch_frame(float_pitch* f, int32_t i);

// The path search over records first ... last (at most 128): writes each one's chosen candidate.
void fpitch_path(fpitch_record* const* records, int32_t count, double path_value[][fpitch_max_candidates],
                 int32_t path_back[][fpitch_max_candidates]);
// r at a fractional index by windowed-sinc interpolation of depth up to 30 (nearest, linear and
// cubic where the ends are closer).
double fpitch_interpolate(const double* y, int32_t n, double x);

}  // namespace tonal
