#pragma once
// The result block of an instance: eleven check items at fixed places (item 0 is never written),
// and the TonalResult lists handed out since the last reset, all from the instance's pool.
#include <cstdint>

#include "engine/quality/tonal_api.h"

namespace tonal {

struct pool;
struct result_list;  // one handed-out TonalResult with its item pointers

inline constexpr int result_items = 11;

struct result_block {
  pool* owner;
  TonalResult* last;        // the last TonalResult handed out
  result_list* handed;      // every list handed out since the last reset, newest first
  TonalResultItem items[result_items];
};

// Every item back to pass (code 1000, not present, values 0) and the handed-out lists freed.
void result_reset(result_block* r);
// Writes check `index` (1 to 10) and marks it present: 3 for a missing block or a bad index.
int32_t result_write(result_block* r, int32_t index, int32_t code, int32_t value, int32_t extra);
// A TonalResult of the present items in ascending index, valid until the next reset: 7 when the
// pool has no room.
int32_t result_collect(result_block* r, TonalResult** out);

}  // namespace tonal
