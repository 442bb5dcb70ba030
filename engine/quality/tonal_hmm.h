#pragma once
// The HMM set of the rate and noise check: resource 1 of TonalInitialize (an image record, word 0
// its whole length as in tonal_network.h) whose payload is an HMM-set resource: its unsigned 16-bit
// value at byte 2 is the offset of the set image in file form (forms 0 and 2, vectors of 40
// floats) from the payload's start. The engine keeps one converted copy (the acoustic resources'
// file-form reader) and every instance's rate module scores frames with the first emitting state
// of models 0 (A, non-speech) and 1 (B, speech).
#include <cstddef>
#include <cstdint>

namespace sres {
struct hmm_set_head;
struct hmm_state;
}  // namespace sres

namespace tonal {

inline constexpr int32_t hmm_dims = 39;
inline constexpr int32_t hmm_packed = 40;
inline constexpr size_t hmm_set_cap = size_t{10} << 20;  // the converted set's ceiling, 10 MiB

// Loads an image record: 0 with *out (null for an empty record: no set); -1 for a payload shorter than its offset, an image the
// reader refuses, one whose converted copy passes 10 MiB, whose vectors are not 39 values or that
// has fewer than two models each with an emitting state; 3 for a record without an image. Nothing
// is kept on failure.
int32_t hmm_set_load(const void* record, sres::hmm_set_head** out);
// Frees a set of hmm_set_load (null is ignored).
void hmm_set_release(sres::hmm_set_head* set);

// The first emitting state of model `index`, or null (no set, no such model).
const sres::hmm_state* hmm_first_state(const sres::hmm_set_head* set, int32_t index);

// The log-likelihood of a 39-value frame under a state: per mixture s = w - (g + sum over the 39
// values of (x - mean)^2 ivar) / 2, log-summed from -1e10 (a + ln(1 + exp(b - a)) for b - a of at
// least -10, else a; -1e10 while a is below -5e9). False for a null state or one without mixtures.
bool hmm_frame_score(const sres::hmm_state* state, const float* frame, float* out);

// The log-sum step of the scorer (running value and the next term).
float hmm_log_add(float running, float term);

}  // namespace tonal
