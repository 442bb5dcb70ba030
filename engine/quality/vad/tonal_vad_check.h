#pragma once
// The model check of the voice-activity types 3 and 4: a speech onset the decider reports is
// confirmed by scoring cepstral frames with the mixture model. At the first frame of an onset the
// last ten frames' audio goes through a front-end instance, then one shift a frame until 50
// frames are gathered (the status is held at 5 meanwhile); the frames are scored, and speech (2)
// is decided when more than a quarter of them pass, else silence (0).
#include <cstdint>

#include "engine/quality/fixed/tonal_byte_ring.h"
#include "engine/quality/vad/tonal_gmm.h"
#include "engine/quality/vad/tonal_vad_params.h"

namespace tonal {

struct pool;
struct frontend_instance;

inline constexpr int32_t vad_check_target = 50;   // frames gathered before the decision
inline constexpr int32_t vad_check_history = 10;  // frames fed at the first frame of an onset

struct vad_check {
  pool* p;
  frontend_instance* front;  // the session's (null when the engine has no model)
  const gmm_model* gmm;
  int32_t window_bytes, shift_bytes;
  byte_ring audio;           // one window and nine shifts: the last ten frames
  int32_t frames_in_ring;    // frames whose audio the ring holds (at most ten)
  int16_t* features;         // gmm window x 39 values, then 16 more the scorer may read
  int32_t feature_values;
  int32_t gathered;
  int32_t passing;
  int32_t state;             // 0 idle, 1 gathering, else the last status
  int32_t threshold;         // 0
  int32_t last_scored;       // frames scored at the last decision
  int32_t last_passing;      // of which passed
  bool decided;              // the last step decided (the engine tells the decider)
};

int32_t vad_check_create(const vad_params& prm, frontend_instance* front, const gmm_model* gmm, pool* p, vad_check** out);
void vad_check_reset(vad_check* c);
void vad_check_destroy(vad_check* c);
// Runs after the decider's process on the same frame: may rewrite *status to 5 (gathering) or to
// 0 / 2 (decided). 3 when it must gather and has no front end or model; front-end codes pass.
int32_t vad_check_step(vad_check* c, int32_t* status, const int16_t* window, int32_t end_flag);

// The frames the check scores for an onset at frame `onset` of a whole recording (16-bit samples,
// frame i's window starting at i x shift): the ten frames up to the onset, then the frames after
// it up to 50, through `front` exactly as the check feeds them. Writes up to `max_frames`
// frames of the front end's output into `out` and returns their count, or a negative code.
int32_t vad_check_gather(frontend_instance* front, const int16_t* samples, int64_t sample_count, int32_t onset,
                         int32_t window_bytes, int32_t shift_bytes, int16_t* out, int32_t max_frames);

}  // namespace tonal
