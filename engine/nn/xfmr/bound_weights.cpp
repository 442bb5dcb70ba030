/*
 * Looks up a layer's weight and then its bias through the reader, keeping the pointers it returns
 * and stopping at the first refusal.
 */
#include "engine/nn/xfmr/bound_weights.h"

#include "engine/nn/xfmr/tensor_reader.h"

namespace xfmr {

bool bind_linear(tensor_reader& reader, const std::string& prefix, int out, int in, linear_params* l,
                 std::string* error) {
  l->out = out;
  l->in = in;
  l->w = reader.f32(prefix + ".weight", {out, in}, error);
  // Returning here leaves l->b as it was, so use the struct only after true.
  if (!l->w) return false;
  l->b = reader.f32(prefix + ".bias", {out}, error);
  return l->b != nullptr;
}

bool bind_norm(tensor_reader& reader, const std::string& prefix, int n, norm_params* l, std::string* error) {
  l->g = reader.f32(prefix + ".weight", {n}, error);
  if (!l->g) return false;
  l->b = reader.f32(prefix + ".bias", {n}, error);
  return l->b != nullptr;
}

}  // namespace xfmr
