#pragma once
// A module that runs a network over windows of feature frames, four windows at a time: each window
// is normalised, converted to the network's number format and kept in the next of four input
// slots with the destination and counter its caller named; at the fourth window, or at one marked
// last, the whole network runs over the four slots and each window's outputs (or its last hidden
// layer's 16-bit activations) go to its destination, its counter incremented by one. Slots at or
// above the window count still hold the previous batch's windows; their results are dropped.
//
// Integer networks: 16-bit activations carry 11 fractional bits; a layer's accumulator carries
// C[j] = A[j] + 11 fractional bits, except the hidden layers 1 .. L-2 of an 8-bit network, whose
// inputs are unsigned bytes with a fractional bits (C[j] = A[j] + a); pre-activations carry B[j].
// A window value v enters as the low 16 bits of trunc(v * 2048).
//
// One module serves one caller thread; it reads its network's arrays in place (the network must
// outlive it and keep its biases still while it computes).
#include <cstdint>

#include "engine/nn/ffnet/ffnet.h"

namespace ffnet {

struct dnn_module;

// A module over net with a activation bits (used by 8-bit networks only): 0 with *out; -1 for a
// null argument, memory that cannot be had, or an 8-bit network whose a lies outside 0 .. 7 (2^a
// must fit an unsigned byte) or whose hidden exponents do not suit a (B[j] - A[j] - a outside
// 0 .. 31).
int dnn_module_create(const dnn_net* net, int act_bits, dnn_module** out);
// Frees a module and its buffers without running a pending batch.
void dnn_module_destroy(dnn_module* module);

// One window of W x F floats: the destination receives the network's output width floats. 0, or
// -1 for a null argument (nothing stored).
int dnn_module_transform(dnn_module* module, const float* window, float* dest, int last, int* counter);
// The same with the last hidden layer's padded width of 16-bit activations; -1 with
// " compute the output error\n" printed on a float network (nothing stored or delivered).
int dnn_module_transform_ex(dnn_module* module, const float* window, std::int16_t* dest, int last, int* counter);

// What a caller of the module reads of it.
const dnn_net* dnn_module_net(const dnn_module* module);
int dnn_module_pending(const dnn_module* module);  // windows collected (0 .. 3 between calls)
// The input slot s (0 .. 3) as the network reads it: c values, int16 for integer networks.
const std::int16_t* dnn_module_input16(const dnn_module* module, int slot);
const float* dnn_module_input_f32(const dnn_module* module, int slot);

// The accumulator exponent of layer j for a activation bits (see above).
int dnn_acc_bits(const dnn_net& net, int j, int act_bits);

// The low 16 bits of trunc(v * 2048) (a value past any integer gives 0, as its low bits are 0).
std::int16_t dnn_to_q11(float v);

}  // namespace ffnet
