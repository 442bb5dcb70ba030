#pragma once
// The frame deciders of the voice-activity engine, bound as a set of operations chosen by
// `vad_type` at session start: types 0 and 3 the double-threshold decider, 1 and 4 the
// four-threshold decider (3 and 4 add the model check). Each call of process takes one 25 ms
// window and answers a status (0 silence, 1 possible speech, 2 speech, 3 speech that may be
// ending, 4 no speech after speech, 5 held for the model check) and a boundary frame number.
// Integer arithmetic only. Codes: 3 bad argument or rate, 7 no memory.
#include <cstdint>

#include "engine/quality/vad/tonal_vad_params.h"

namespace tonal {

struct pool;

struct vad_decider_ops {
  int32_t (*create)(const vad_params& prm, pool* p, void** state);
  int32_t (*reset)(void* state);
  int32_t (*restart)(void* state);  // the second reset slot, the same as reset
  int32_t (*process)(void* state, int32_t* status, int32_t* boundary, const int16_t* window, int32_t end_flag);
  int32_t (*destroy)(void* state);
  int32_t (*notify)(void* state, int32_t status);
};

// The operations of a type; null for type 2 ("model"), which has no decider.
const vad_decider_ops* vad_decider_for(uint8_t type);

inline constexpr int vad_double_ring = 400;
inline constexpr int vad_four_ring = 1024;
inline constexpr int vad_four_stats_frames = 50;

struct vad_double_state {
  pool* p;
  int32_t window_samples;  // 200 at 8000 Hz, 400 at 16000 Hz
  int32_t rate;
  int32_t energy[vad_double_ring];
  int32_t n;               // frames stored
  int32_t pos, ref;        // processing position p and reference position r
  int32_t noise;           // N, 0 = not yet estimated
  int32_t t_low, t_end, t_high;
  int32_t start, end;      // speech-start candidate s, speech end e
  int32_t state;           // 0 ... 5
};

struct vad_four_state {
  pool* p;
  int32_t window_samples;
  int32_t shift_bytes;
  int32_t energy[vad_four_ring];  // 1/2048 dB
  int32_t n, a, q;         // frames stored, region start, processing position
  int32_t mean, c1, c2, d1, d2;
  int32_t t1, t2, t3, t4;
  bool ready;              // the thresholds exist
  int32_t sub, prev_sub, code;
  bool loud;
  int32_t rise_start, rise_point, fall_start, fall_point;
  int32_t burst_start, burst_end;
  bool burst_pending;
  int32_t in_speech;       // 0 none, 1 in speech, 2 ended
  int32_t out_start, out_end;
  bool start_set;
  int64_t start_bytes, end_bytes;
  int32_t after_end;       // frames after the end when speech ended
  int32_t status;          // the status state, 0 ... 4 (5 while parked)
  bool parked;             // held for the model check: no transitions
  int32_t saved_sub, saved_code;
};

// The deciders' energies, for their tests: the double-threshold value (E/2 + 390 at 16000 Hz,
// E + 390 at 8000 Hz) and the four-threshold value in 1/2048 dB.
int32_t vad_double_energy(const int16_t* x, int32_t n, int32_t rate);
int32_t vad_four_energy(const int16_t* x, int32_t n);
// 256 ln(1024 v), the double-threshold level of an energy.
int32_t vad_double_level(int32_t v);

}  // namespace tonal
