#pragma once
// The binding of the outside block-RNN library ("rnn.dll", librnn.so in the engine's bin folder):
// its four entry points by name in this order (RNNDecodeModuleGetHead is bound; the scorer asks
// it once per start whether the network is the one its resource describes).
#include "engine/nn/outside/outside_api.h"
#include "engine/speech/bindings/bound_library.h"

namespace rnn_ns {

class rnn_lib : public sp::library_binding {
 public:
  enum proc { create, transform, destroy, get_head, entry_total };

  rnn_lib();
  // The process's binding (rnn_mngr): made on first use, never made again.
  static rnn_lib& instance();

  decltype(&RNNDecodeModuleCreate) create_fn() const { return reinterpret_cast<decltype(&RNNDecodeModuleCreate)>(entry(create)); }
  decltype(&RNNDecodeModuleTransform) transform_fn() const {
    return reinterpret_cast<decltype(&RNNDecodeModuleTransform)>(entry(transform));
  }
  decltype(&RNNDecodeModuleDestroy) destroy_fn() const { return reinterpret_cast<decltype(&RNNDecodeModuleDestroy)>(entry(destroy)); }
  decltype(&RNNDecodeModuleGetHead) head_fn() const { return reinterpret_cast<decltype(&RNNDecodeModuleGetHead)>(entry(get_head)); }
};

// The process's binding of the block-RNN library.
using rnn_mngr = sp::bound_library<rnn_lib>;

}  // namespace rnn_ns
