#pragma once
// The fixed-point steps of the recurrent decoders (the 8-bit LSTM here; the 16-bit LSTM and the
// block RNN use them too). An integer v with exponent E stands for v / 2^E; exponents are signed
// bytes held in the low byte of a 32-bit word of the network record.
#include <cstdint>

namespace seqnet::fixp {

// The signed exponent held in the low byte of a record word.
inline int exponent(std::int32_t word) { return static_cast<std::int8_t>(word & 0xff); }

// The logistic and tanh tables: 8192 entries with 30 fractional bits over z = i/256 - 16.
// sigmoid: trunc(2^30 * float(1 / (1 + float(e^-z)))) (entry 0 is 120, entry 4096 2^29), the same
// table as the feed-forward code's; tanh: trunc(2^30 * tanh(z)). Both written by the build
// (ffnet_table_gen) into the feed-forward code, which holds the activation tables.
constexpr int k_table_entries = 8192;
const std::int32_t* sigmoid_q30_table();
const std::int32_t* tanh_q30_table();

// A normalised feature as a 16-bit value with 10 fractional bits: trunc(y * 1024 + 0.5) for
// y > 0, else trunc(y * 1024 - 0.5); the low 16 bits are kept (no saturation).
std::int16_t quantise_input(float y);

// out[i] = trunc(P[i] * 2^(a - b) + Q[i or i % cols]) in extended precision, held within 32 bits.
// Q is one vector of cols values added to every row (q_rows false) or a matrix like P.
void align_add(int a, int b, const std::int32_t* P, const std::int32_t* Q, bool q_is_matrix, int rows, int cols,
               std::int32_t* out);
// y = float(x / 2^a) * 2^b, rounded half away from zero, saturated to 16 bits.
std::int16_t requant16(int a, int b, std::int32_t x);
void requant16(int a, int b, const std::int32_t* x, int count, std::int16_t* out);
// One row of at most 2048 values to 8 bits: v as requant16 but saturated to -128 .. 127; the
// row's offset f = min(0, smallest v); the bytes are v - f. Returns f.
std::int8_t requant8(int a, int b, const std::int32_t* x, int count, std::uint8_t* out);
// Exact 32-bit products of 16-bit values: a matrix by a matrix of the same shape (b_is_matrix) or
// by one vector of cols values per row.
void mul16(const std::int16_t* a, const std::int16_t* b, bool b_is_matrix, int rows, int cols, std::int32_t* out);
// The correction of an 8-bit product whose input row had offset f: acc[r] += f * rowsum(r), where
// a row-sum table holds three words per weight row and the third is the row's sum.
void offset_correct(std::int32_t* acc, int M, const std::int32_t* rowsums, int offset);
// The table functions of a 32-bit x with exponent b (b >= 8), results with exponent a:
// i = (x + 2^(b+4)) >> (b - 8); i >= 8192: 2^a; i <= 0: 0 (logistic) or -2^a (tanh);
// else table[i] >> (30 - a).
std::int16_t sigmoid16(int a, int b, std::int32_t x);
std::int16_t tanh16(int a, int b, std::int32_t x);
// An output value with exponent 5 as a float.
inline float output_value(std::int16_t v) { return static_cast<float>(v) / 32.0f; }

}  // namespace seqnet::fixp
