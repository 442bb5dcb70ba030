#pragma once
// A network's linear layers and norms bound to their tensors ("<prefix>.weight" and
// "<prefix>.bias", as the hub's models name them) through a tensor reader: a linear layer's
// weight [out, in] and bias [out], a norm's gains and shifts [n].
#include <string>

namespace xfmr {

class tensor_reader;

struct linear_params {
  const float* w = nullptr;  // out x in, row-major
  const float* b = nullptr;  // out
  int out = 0, in = 0;
};

struct norm_params {
  const float* g = nullptr;
  const float* b = nullptr;
};

// False and *error (the reader's, naming the tensor) when either tensor is refused.
bool bind_linear(tensor_reader& reader, const std::string& prefix, int out, int in, linear_params* l,
                 std::string* error);
bool bind_norm(tensor_reader& reader, const std::string& prefix, int n, norm_params* l, std::string* error);

}  // namespace xfmr
