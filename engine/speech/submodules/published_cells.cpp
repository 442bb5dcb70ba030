/*
 * Switches three published values between the record's own storage and pool cells, so the pointers
 * are never null.
 */
#include "engine/speech/submodules/published_cells.h"

#include "engine/data/pools/heap_mgr.h"

namespace speechproc {

void published_cells::reset() {
  own_sum_.fill(0.0f);
  own_count_ = own_silence_ = 0;
  sum = own_sum_.data();
  count = &own_count_;
  silence = &own_silence_;
}

void published_cells::take(heap_mgr* pools) {
  reset();
  if (!pools) return;
  using sum_cell = std::array<float, 13>;
  if (auto* pool = pools->get_pool<pool_no_reset<sum_cell>>(k_value_pool_first, k_value_pool_growth))
    if (sum_cell* cell = pool->alloc()) {
      cell->fill(0.0f);
      sum = cell->data();
    }
  // Both ints come from one pool, an allocation each; if only the second fails, silence alone
  // stays with the record's own value.
  if (auto* pool = value_pool_of<std::int32_t>(pools)) {
    if (std::int32_t* cell = pool->alloc()) {
      *cell = 0;
      count = cell;
    }
    if (std::int32_t* cell = pool->alloc()) {
      *cell = 0;
      silence = cell;
    }
  }
}

}  // namespace speechproc
