#pragma once
// The 16-bit acoustic scores of an LSTM handle's float outputs (SeqnetCalcuSoftMax): a log-softmax
// over each frame, plus the handle's weighted log prior, times its acoustic factor, times 256.
#include <cstdint>

struct SeqnetHandleRec;

namespace seqnet {

// ln(e^x + e^y) in single precision; a term more than 6 below the other adds nothing, and two
// terms below -5e9 give -1e10.
float log_add(float x, float y);

// Converts frames x dim floats at *scores (row per frame) into a new array of 16-bit scores held
// by the handle (its previous array is freed); *scores then points to it. 17016 for a handle
// whose model is not an LSTM (kinds 3 and 10), leaving the array and *scores as they were.
// Scores beyond the 16-bit range are held at its ends.
int calc_softmax_scores(SeqnetHandleRec* h, void** scores, int frames, int dim);

}  // namespace seqnet
