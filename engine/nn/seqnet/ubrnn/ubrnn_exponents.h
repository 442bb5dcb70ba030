#pragma once
// Which constant byte of the online network record is which fixed-point exponent of the block-RNN
// decoder (an integer v with exponent E stands for v / 2^E). One place for the mapping: the model
// view reads the record through these functions only.
#include <cstdint>

#include "engine/res/models/network_record.h"

namespace seqnet::ubrnn {

using sres::nnblob::network_record;

// Layer j (block j of the record), gate k (0 input, 1 forget, 2 output, 3 cell candidate).
inline int EW(const network_record& r, int j, int k) { return r.gate_c1[j][k]; }  // input weights
inline int EA(const network_record& r, int j, int k) { return r.gate_c2[j][k]; }  // gate accumulator, bias
inline int EU(const network_record& r, int j, int k) { return r.gate_c3[j][k]; }  // recurrent weights
inline int EP(const network_record& r, int j, int k) { return r.gate_c4[j][k]; }  // peepholes (k < 3)
inline int EJ(const network_record& r, int j) { return r.block_c1[j]; }           // projection
inline int EM(const network_record& r, int j) { return r.block_c2[j]; }           // cell output m
inline int EX(const network_record& r, int p) { return r.block_c3[p]; }           // 8-bit input of position p
inline int Es(const network_record& r) { return r.shared_c[0]; }                  // logistic values
inline int Ec(const network_record& r) { return r.shared_c[1]; }                  // 32-bit cell state
inline int Et(const network_record& r) { return r.shared_c[2]; }                  // tanh, 16-bit cell copy
// Output layer k.
inline int EF(const network_record& r, int k) { return r.dense_c1[k]; }  // weights
inline int EB(const network_record& r, int k) { return r.dense_c2[k]; }  // accumulator, bias
inline int EY(const network_record& r, int k) { return r.dense_c3[k]; }  // its 8-bit input (k >= 1)

}  // namespace seqnet::ubrnn
