#pragma once
// State scores: half the log-likelihood of an HMM state at a frame, as int16, in 1/256 nat.
// The search asks through the score cache and the ring rows (scores of the next four frames
// come out of the same pass over a state's Gaussians); the backward pass asks through the
// cache and scores a missing frame alone from the frame store.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

namespace trellis {

// Entry i: the largest integer not above 256 ln(1 + exp(-(64 i + 32) / 256)).
extern const int32_t kLogAddTable[16];

// log(e^a + e^b) in 1/256 nat through the table: the larger value when the difference is 1024
// or more.
int32_t log_add(int32_t a, int32_t b);

inline int32_t state_count(const trvd_inst* r) { return r->m_pAcModel ? r->m_pAcModel->state_count : 0; }

// The scores of state s at n frames (1 to 5): Gaussian distances of the build's kernel, times
// the acoustic scale, shifted by the model's score shift, log-added, halved into int16. A state
// without Gaussians scores -32768.
void score_state_frames(const trvd_inst* r, int32_t s, const trvd_frame_slot* const* frames, int n, int16_t* out);

// Forward: cache, then the ring row of slot t mod 5, else frames t to t + 4 from the ring.
int16_t state_score(trvd_inst* r, int32_t t, int32_t s);
// Backward: cache, else frame t alone from the frame store.
int16_t state_score_store(trvd_inst* r, int32_t t, int32_t s);

// State id of position `pos` of the triphone left-centre+right; -1 when a phone is outside
// the map, the map entry outside the triphone table or the state id outside the model.
int32_t tri_state(const trvd_inst* r, int32_t left, int32_t centre, int32_t right, int32_t pos);

}  // namespace trellis
