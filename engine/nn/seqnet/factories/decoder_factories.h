#pragma once
// The decoder factories of the task manager's decoder set: by the set's device flags, a decoder
// that computes on the processor, or none. The library has no accelerator of its own.
//
//   flags with bit value 2 (accelerator): the accelerator check; nothing, except on the
//     heterogeneous device (4), which would leave every task unrun: a critical line and the
//     processor's decoders instead;
//   bit value 4 (bit 2 clear): no feed-forward decoder, the recurrent decode instance;
//   neither: both decode instances on the processor ("Compute With CPU", "Compute RNN With CPU").
#include <cstdint>
#include <memory>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/task_mgr.h"

namespace seqnet {

class CPUSingleton;

// Both set *out (null first) and answer 0. The device choice is the process's unless given.
// kernels: the build's (null: no feed-forward decoder).
int create_dnn_decoder(std::unique_ptr<mlp_decoder_i>* out, std::uint8_t device_flags, const kernel_set* kernels,
                       const CPUSingleton* devices = nullptr);
int create_rnn_decoder(std::unique_ptr<mlp_decoder_i>* out, std::uint8_t device_flags, const kernel_set& kernels,
                       const CPUSingleton* devices = nullptr);

}  // namespace seqnet
