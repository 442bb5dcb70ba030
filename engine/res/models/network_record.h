#pragma once
// The network record of an online recurrent network: what the online weight resource builds from
// its weight blob and what the neural library's start call reads when the holder's kind is 12.
// This header is the one definition both sides compile against.
//
// The records live in process memory only and take the natural layout of the platform (pointers
// of 8 bytes, 32-bit numbers). The resource owns the record through its holder; the library only
// reads it.
//
// The network: LSTM layers with projection, then one block of two halves (forward, backward),
// then up to three dense layers (feed-forward layers and the output layer). Blocks are counted
// g = 0..X+Y: the X LSTM layers, the forward half and, when the blob has it (Y = 1), the
// backward half. Input weights of block 0 are int16, of later blocks int8; recurrent weights are
// int8; every int8 matrix has one row record of three int32 per output row.
#include <cstdint>

namespace sres::nnblob {

constexpr int k_record_blocks = 8;   // block slots of the layer table and the record
constexpr int k_record_dense = 4;    // dense slots
constexpr int k_record_kinds = 12;   // layer kinds in network order
constexpr int k_gates = 4;
constexpr int k_peepholes = 3;
constexpr int k_block_entry_words = 25;
constexpr int k_dense_entry_words = 4;
constexpr int k_const_slots = 32;    // per-block and per-dense slots of the constant-byte tables
constexpr int k_max_blocks = 5;      // what the constant-byte tables are written for
constexpr int k_max_dense = 3;

// Layer kinds.
enum layer_kind : std::int32_t { kind_lstm = 1, kind_forward_half = 2, kind_backward_half = 3, kind_dense = 4, kind_output = 5 };

// The kind of a holder whose record was built from a weight blob.
constexpr std::int32_t k_holder_kind_network = 12;

// Words of a block entry of the layer table.
namespace block_word {
constexpr int in_gate_off = 0;    // 0..2: offsets of input-weight gates 1..3; 3 is 0
constexpr int bias_gate_off = 4;  // 4..6: offsets of bias gates 1..3; 7 is 0
constexpr int in_width = 8, in_rows = 9;
constexpr int rec_gate_off = 10;  // 10..12: offsets of recurrent gates 1..3; 13 is 0
constexpr int rec_width = 14, rec_rows = 15;
constexpr int cell = 19, zero = 20, lstm_zero = 21, proj_cols = 22, proj_rows = 23, half_proj_cols = 24;
}  // namespace block_word

// The layer table: dimensions and kinds of the whole network.
struct layer_table {
  float* mean;  // feature mean, var and prior, in the float buffer
  float* var;
  float* pri;
  std::int32_t fea_dim;  // cols of "mean"
  std::int32_t lstm_layers;  // X
  std::int32_t backward;     // Y: 1 when the backward half is present
  std::int32_t dense;        // dense layers whose weights are held
  std::int32_t block[k_record_blocks][k_block_entry_words];
  std::int32_t unused_a[2];
  std::int32_t dense_entry[k_record_dense][k_dense_entry_words];  // round32(cols), round32(rows), -, -
  std::int32_t kinds[k_record_kinds];
  float* float_buffer;
  std::int32_t splice;          // frames per input row: rows of the first input weights / fea_dim
  std::int32_t pri_per_splice;  // cols of "pri" / splice
};

// The weights of one LSTM layer or half.
struct block_record {
  void* in_gate[k_gates];         // int16 [in_width x in_rows] for block 0, else int8
  float* bias[k_gates];           // float [in_width]
  std::int32_t in_width;
  std::int32_t in_rows;
  std::int8_t* rec_gate[k_gates];  // int8 [rec_width x rec_rows]
  std::int32_t rec_width;
  std::int32_t rec_rows;
  std::int16_t* peephole[k_peepholes];  // int16 [cell]
  std::int32_t cell;
  std::int16_t* projection;  // int16 [proj_cols x proj_rows]
  std::int32_t unused_a;
  std::int32_t proj_cols;
  std::int32_t proj_rows;
  std::int32_t unused_b;
};

// The weights of one dense layer.
struct dense_record {
  std::int8_t* weight;  // int8 [cols x rows]
  float* bias;          // float [cols]
  std::int32_t cols;
  std::int32_t rows;
};

// One row record of an int8 matrix: three int32.
struct row_record {
  std::int32_t v[3];
};

// The network record.
struct network_record {
  layer_table* layers;
  block_record spare_blocks[k_record_blocks];  // a second set, left zero by the build
  dense_record spare_dense[k_record_dense];
  block_record blocks[k_record_blocks];
  dense_record dense[k_record_dense];
  row_record* in_rows[k_record_blocks][k_gates];   // input weights' row records (block 0 has none)
  row_record* rec_rows[k_record_blocks][k_gates];  // recurrent weights' row records
  row_record* dense_rows[k_record_blocks];         // dense layers' row records
  // Constant bytes (fixed-point exponents) per block g and dense layer k.
  std::int8_t gate_c1[k_const_slots][k_gates];  // 10 for block 0, 7 for blocks 1 to 4
  std::int8_t gate_c2[k_const_slots][k_gates];  // 20
  std::int8_t gate_c3[k_const_slots][k_gates];  // 7
  std::int8_t gate_c4[k_const_slots][3];        // 12
  std::int8_t block_c1[k_const_slots];          // 10
  std::int8_t dense_c1[k_const_slots];          // 7
  std::int8_t dense_c2[k_const_slots];          // 20
  std::int8_t shared_c[3];                      // 11, 22, 11
  std::int8_t block_c2[k_const_slots];          // 12
  std::int8_t block_c3[k_const_slots];          // 5, for blocks 0..X+Y+1
  std::int8_t dense_c3[k_const_slots];          // 6 for the first dense layer, 5 for the next two
  std::int8_t reserved[64];                     // stays zero
};

// What the online resource hands out: the record and its kind (12 for a built record).
struct network_holder {
  network_record* record;
  std::int32_t kind;
};

}  // namespace sres::nnblob
