#pragma once
// Block pools: objects of one size handed out from zero-filled blocks and given back to a free
// list; memory goes back to the system only when the pool is destroyed. Running out of memory
// throws std::bad_alloc, which the exports turn into their code 5.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

namespace trellis {

// A pool with one block of `per_block` objects.
trvd_pool* pool_create(int32_t object_size, int32_t per_block);
// Frees every block and the pool; null is allowed. Sets the pointer to null.
void pool_destroy(trvd_pool*& pool);
// A zero-filled object; adds a block first when none is free.
void* pool_take(trvd_pool* pool);
void pool_give(trvd_pool* pool, void* object);
// Every object back to the free list.
void pool_reset(trvd_pool* pool);

template <class T>
T* take(trvd_pool* pool) {
  return static_cast<T*>(pool_take(pool));
}

}  // namespace trellis
