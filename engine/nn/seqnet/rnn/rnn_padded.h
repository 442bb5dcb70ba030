#pragma once
// The LSTM record as the decoders compute it when the caller's record does not meet the kernels'
// widths or alignment: a copy of its float and 8-bit forms with the first layer's input row a
// multiple of 16, cells multiples of 16, projections multiples of 32, fully connected layers'
// rows multiples of 4, zeros in every added row and column (row sums of the 8-bit matrices
// extended with zeros) and every array 16-byte aligned. An added cell has zero gate inputs, so
// its cell stays 0 and its output m is 0; an added output row is 0 (a hidden fully connected
// layer's added output meets zero columns in the next layer); the added outputs of the last layer
// are not handed out. So the scores are those of the caller's record.
//
// Built at SeqnetStart once per record and shared by the handles started on it (it goes with the
// last of them). Not padded: the 16-bit form, and networks with adaptation tables (their
// transforms and records are laid out at the caller's widths); those must meet the widths
// themselves.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_net.h"

namespace seqnet {

struct rnn_padded {
  RnnNetRes net{};
  LstmLayerRes lstm[10]{}, lstm8[10]{};
  FcLayerRes fc[10]{}, fc8[1]{};
  std::vector<std::unique_ptr<unsigned char[]>> store;
};

// The padded copy a handle of the use type computes (null when the record fits as it is); *why
// is set when the record cannot be padded or still does not fit after padding.
std::shared_ptr<const rnn_padded> rnn_padded_of(const RnnNetRes* net, std::int32_t use_type, const char** why);
// Drops the cache's expired entries.
void release_rnn_copies();

}  // namespace seqnet
