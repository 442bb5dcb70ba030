#pragma once
// The feed-forward network record the DNN decoder reads in place (resource kinds 1, 4, 5 and 6):
// the network's header, its three alternative weight blocks (single precision, 16-bit and 8-bit
// fixed point), the normalisation and prior vectors, and the per-handle adaptation record. The
// caller builds the record, owns it and keeps it (and everything it points to) valid while a handle
// uses it; the library never writes it. Natural 64-bit in-process layout: the fields keep the
// record's order, pointers are the process's own.
//
// Weight matrices are row-major (rows = the layer's outputs); the input of layer 0 is a task's
// in_dim values, the input of layer l > 0 the dims[l-1] outputs of the layer before. A value with
// s fractional bits is stored as the integer value * 2^s.
#include <cstdint>

namespace seqnet {

constexpr int k_dnn_max_layers = 32;

struct DnnFloatBlock {
  const float* weight[k_dnn_max_layers];
  // Block networks: the output layer's entry holds K vectors of f2_out values, one per sub-frame.
  const float* bias[k_dnn_max_layers];
  // Block networks, output layer: K matrices of f1_out x f1_in (factor1) and f2_out x f2_in (factor2).
  const float* factor1[k_dnn_max_layers];
  const float* factor2[k_dnn_max_layers];
};

struct DnnFix16Block {
  const std::int32_t* bias[k_dnn_max_layers];  // bias_shift[l][1] fractional bits
  const std::int16_t* weight[k_dnn_max_layers];
  // Per layer: fractional bits before the activation (in) and of its int16 output (out).
  std::uint8_t act_shift[k_dnn_max_layers][2];
  // Per layer: fractional bits of the matrix product (product) and of the bias (bias).
  std::uint8_t bias_shift[k_dnn_max_layers][2];
};

struct DnnFix8Block {
  const std::int32_t* bias[k_dnn_max_layers];
  // Layer 0: int16 matrix (int16 input); layers l >= 1: signed 8-bit (unsigned 8-bit input).
  const void* weight[k_dnn_max_layers];
  const std::int8_t* factor1[k_dnn_max_layers];   // block networks: K signed 8-bit matrices
  const std::int16_t* factor2[k_dnn_max_layers];  // block networks: K int16 matrices
  std::uint8_t act_shift[k_dnn_max_layers][2];    // "out" at most 7
  std::uint8_t bias_shift[k_dnn_max_layers][2];
  // Block networks' shift tables (see the block path in decode_online_block.cpp).
  std::int32_t blk_t4[64];
  std::int32_t blk_t5[64];
  std::int32_t blk_t6[64];
  std::int32_t blk_t7[64];
};

struct DnnModelRes {
  std::int32_t res_type;     // 6 (MLP_RES_DNN_TREE) a block network, else a plain one
  std::int32_t layer_count;  // N weight layers: N-1 hidden, then the output layer; 2 .. 32
  std::int32_t feat_dim;     // F values per frame (mean and scale lengths)
  std::int32_t win_frames;   // C frames per input window
  std::int32_t out_dim;      // scores per frame
  std::int32_t input_shift;  // fractional bits of the fixed-point forms' int16 input
  std::int32_t dims[k_dnn_max_layers];  // output size of layer l (dims[N-1] is expected to be out_dim)
  const DnnFloatBlock* float_block;
  const DnnFloatBlock* float_block_alt;  // plain networks: used when float_block is null
  const DnnFix8Block* fix8_block;
  const DnnFix16Block* fix16_block;
  std::int32_t in_dim;        // D values per task: F*C (block networks: at least F*(K+C-1))
  std::int32_t block_frames;  // block networks: K sub-frames per block
  // Block networks, read at the output layer's index: the two factors' sizes (f2_in = f1_out,
  // f2_out = out_dim).
  std::int32_t f1_in[k_dnn_max_layers];
  std::int32_t f1_out[k_dnn_max_layers];
  std::int32_t f2_in[k_dnn_max_layers];
  std::int32_t f2_out[k_dnn_max_layers];
  const float* mean;
  const float* scale;
  const float* prior;  // out_dim values, added (weighted) to the outputs of a softmax handle
};

// A handle's adaptation record (resource kind MLP_RES_IVEC); bound to a DNN handle only with kind 0.
struct DnnIvecRes {
  std::int32_t kind;     // 0 feed-forward networks (1 is the recurrent decoders' record)
  std::int32_t dim;      // applied only when it equals dims[0]
  std::int32_t shift16;  // fractional bits of vec16
  std::int32_t shift8;   // fractional bits of vec8
  const float* vec_f;
  const std::int32_t* vec16;
  const std::int32_t* vec8;
};

// The float weights a plain network's single-precision form reads (float_block, else
// float_block_alt); a block network always takes float_block.
const DnnFloatBlock* dnn_float_weights(const DnnModelRes& m);

// Why the record cannot be scored with this use type by the decoder's kernels and steps (sizes,
// widths, alignment, missing blocks, shifts the steps cannot take), or null when it can. The
// library asks it of the padded copy (dnn_padded.h), whose widths and alignment always fit.
const char* dnn_model_misfit(const DnnModelRes* m, std::int32_t use_type);

}  // namespace seqnet
