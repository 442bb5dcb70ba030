#include "engine/nn/w2v/pass_state.h"

namespace w2v {

pass_state::pass_state(int threads) : pool_(std::make_unique<worker_pool>(threads)) {
  buffers_.scratch.resize(static_cast<std::size_t>(pool_->threads()));
}

}  // namespace w2v
