#pragma once
// The record every check module is: its private state followed by its interface block (which the
// chain holds). `module_make<T>` takes the record from the pool and fills the slots; `module_of`
// finds the record of a block.
#include <cstddef>

#include "engine/quality/tonal_chain.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {

template <typename T>
T* module_of(module_block* b) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(b) - offsetof(T, block));
}

inline int32_t module_nothing(module_block*) { return 0; }

template <typename T>
void module_release(module_block* b) {
  T* m = module_of<T>(b);
  pool_free(b->ctx->owner, m);
}

// A cleared record with its slots; null when the pool has no room. The reserved slots do nothing.
template <typename T>
module_block* module_make(context* c, module_slot init, module_slot run, module_slot final, module_slot fini,
                          module_slot reset) {
  auto* m = static_cast<T*>(pool_calloc(c->owner, sizeof(T)));
  if (!m) return nullptr;
  module_block& b = m->block;
  b.ctx = c;
  b.init = init;
  b.reserved1 = module_nothing;
  b.run = run;
  b.reserved2 = module_nothing;
  b.final = final ? final : module_nothing;
  b.fini = fini;
  b.reset = reset;
  b.release = module_release<T>;
  return &b;
}

}  // namespace tonal
