#pragma once
// The score operations of the acoustic scorers: the scaled log-softmax of a range of outputs, the
// conversion of posteriors into acoustic scores by a section's record, the prior subtraction and
// the appended maximum. The DNN scorer and the recurrent scorers differ in two places, chosen by
// the rules argument.
#include "engine/speech/scorers/dbn_param.h"

namespace mlp_ns {

enum class score_rules {
  // DNN: the bit-pattern exponential, a floor at the maximum - 8 over exactly 2699 outputs; the
  // silence, short-pause and filler rules only for ids above 0.
  dnn,
  // Recurrent: the library exponential, no floor; the rules for every id from 0.
  recurrent,
};

// out[k] = ln(softmax(scale * in[first .. last])[k]) for k = first .. last; other entries untouched.
// All values single precision: v = scale * in; m the largest v; for each k in order (DNN: with
// exactly 2699 values, v < m - 8 counts as m - 8), d = v - m, e = exp(d) (DNN: for -700 < d < 700
// the double whose high word is 1072632447 + trunc(1512775.3951951857 d) and low word 0), rounded
// to single, stored and added to a single-precision sum S; every stored value times 1/S (single),
// then its natural logarithm.
void log_softmax_range(const float* in, float* out, float scale, int first, int last, score_rules rules);

// The fast exponential of the DNN softmax.
float exp_fast(float d);

// Scores of outputs first .. p.section_max_id (and below width) from posteriors (restricted in
// place): score = (post - pri_scaling * prior + lift_like) * ac_scaling; then the silence ids and
// the short-pause id lose sil_penalty * ac_scaling and the filler id becomes (best - fil_penalty +
// lift_like) * ac_scaling, best being the largest posterior of the range that is neither a
// silence, short-pause nor filler id (from -1000). Ids outside 0 .. width - 1 are skipped (DNN
// rules: ids of 0 too). A null prior counts as zeros.
void score_frame(float* post, float* score, int first, const dbn_param& p, const float* prior, int width,
                 score_rules rules);

// out[i] = c * (b + (in[i] - a * prior[i])) for i < count.
void prior_subtract(const float* in, float* out, int count, const float* prior, int prior_count, float a, float b,
                    float c);
// For i < count, j = first + i: out[j] = c * (b + (in[j] - a * prior[j mod 3999])); a prior index
// at or past prior_count counts as 0.
void prior_subtract_range(const float* in, float* out, int count, int first, const float* prior, int prior_count,
                          float a, float b, float c);
// out[k] = max(in[0 .. k-1]) + x; with k = 0, out[0] = in[0] + x.
void append_max(const float* in, float* out, int k, float x);

}  // namespace mlp_ns
