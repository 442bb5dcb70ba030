#pragma once
// The feed-forward networks of DnnModelRes records computed as the tests' oracles, one task window
// at a time (block networks: a stream's windows, K to a block), written from the network's rules:
// the output values in double precision for the float form, and the 16-bit scores in integers for
// the two fixed-point forms (both builds share their integer products).
#include <cstdint>
#include <vector>

#include "engine/nn/seqnet/dnn/dnn_model.h"

namespace seqnetfix {

using windows_t = std::vector<std::vector<float>>;  // in_dim values each

struct dnn_params {
  bool is_softmax = false;
  double factor = 1.0;
  double prior_factor = 1.0;
  int active_func = 0;  // the library-wide value
  const seqnet::DnnIvecRes* ivec = nullptr;
};

// The output values of each window (before the score step), single-precision form.
std::vector<std::vector<double>> dnn_float_reference(const seqnet::DnnModelRes& m, const windows_t& windows,
                                                     const dnn_params& p);
// The 16-bit scores of each window in the fixed-point form of the use type (1 8-bit, 2 16-bit).
std::vector<std::vector<std::int16_t>> dnn_fixed_reference(const seqnet::DnnModelRes& m, int use_type,
                                                           const windows_t& windows, const dnn_params& p);
// The score of an output value: trunc((prior * prior_factor + y) * factor * 256), or trunc(y * 256)
// without softmax, held within the 16-bit range.
std::int16_t dnn_reference_score(double y, double prior, const dnn_params& p);

}  // namespace seqnetfix
