#pragma once
// The LSTM networks of the fixtures computed as the tests' oracles, one stream at a time, written
// from the network's equations: in double precision for the float form (with adaptation and
// i-vector records), and in integers for the 8-bit form (each build's 8-bit product rule). Frames
// are the stream's pushed frames; the last block is padded with copies of its last frame. The
// result holds one output frame per pushed frame (empty where the network writes none: the later
// frames of a block of a CTC network).
#include <cstdint>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_net.h"

namespace seqnetfix {

using frames_t = std::vector<std::vector<float>>;

std::vector<std::vector<double>> float_reference(const seqnet::RnnNetRes& net, const frames_t& frames,
                                                 const void* adapt = nullptr, const seqnet::IvecRes* ivec = nullptr);
std::vector<std::vector<float>> int8_reference(const seqnet::RnnNetRes& net, const frames_t& frames, bool avx2_products);
// The 16-bit form in integers (kernels_sse's rescale); adapt: the stream's adaptation record (its
// 16-bit output-gate peepholes), or null; adapted_call: the stream's calls hold an adapted group
// (always so when adapt is given).
std::vector<std::vector<float>> int16_reference(const seqnet::RnnNetRes& net, const frames_t& frames,
                                                const void* adapt = nullptr, bool adapted_call = false);

}  // namespace seqnetfix
