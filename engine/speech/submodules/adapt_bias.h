#pragma once
// The DNN adaptation bias of an item's i-vector: one matrix per adapted layer, taken from an
// adaptation resource (i-vector data of kind 2, ivect_readings.h), times the unit-length
// i-vector; the products of all blocks, in block order, are the bias the network adds to its
// layers. Plain layout (0): R(i) rows of C(i) floats, all rows kept. Padded layout (1): rows and
// columns multiples of four, blocks on 16-byte boundaries; of each block's R(i) results the first
// U(i) are kept and packed after the kept results of the earlier blocks.
#include <cstdint>

#include "engine/speech/ivector/ivect_readings.h"

namespace speechproc {

// Scales v to unit Euclidean length in place (left alone when its sum of squares is below the
// single-precision epsilon): 0; -1 for a null vector or a length below 1.
int normalize_ivector(int length, float* v);

// The bias of the blocks a describes over data (size bytes) and the i-vector (length floats) into
// *bias (a new 16-byte aligned array of sum R(i) floats, the caller's, freed with
// mfcc_ns::aligned_free; null when the sum is 0), with sum R(i) in *rows and the used length
// (sum U(i)) in *used: 0; -1 with a line ("speechproc::mlp_ac_ftr::calc_sc_adapt_bias ...") for a
// layout other than 0 or 1, a block count outside 0..20, a block wider than the i-vector, sizes
// that are negative or not multiples of four in the padded layout, kept rows above a block's
// rows, or a block reaching past the data (a block of rows without columns counts one float a
// row). Nothing is written on failure.
int compute_adapt_bias(const ivect_ns::adapt_layout& a, const void* data, std::int64_t size, const float* ivec,
                       int length, float** bias, int* rows, int* used);

}  // namespace speechproc
