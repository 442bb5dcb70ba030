#pragma once
// The memory pool every Tonal record comes from (engine, instances, signal state, modules,
// results). A pool is made from a caller's descriptor (tonal_api.h): a fixed region cut into
// blocks by best fit, a second region for pool records, and chunks drawn from the allocate
// callback when no block fits. Every change of the lists is bracketed by the events 259 and 260,
// which a caller sharing a pool between threads makes a lock and unlock.
//
// Blocks have a 16-byte head (state, chunk padding, usable size, next block) before the address
// handed out. Sizes are rounded to 8 bytes and heads aligned to 8, so any record of pointers may
// live in a block.
#include <cstddef>
#include <cstdint>

#include "engine/quality/tonal_api.h"

namespace tonal {

struct pool_block {
  uint8_t state;    // 0 free, 1 in use in the fixed region, 2 a chunk, 3 in use in the second region
  uint8_t padding;  // chunk: bytes between the callback's address and the head
  uint16_t unused;
  uint32_t size;    // usable bytes after the head
  pool_block* next;
};
static_assert(sizeof(pool_block) == 16);

enum : uint8_t { block_free = 0, block_fixed = 1, block_chunk = 2, block_second = 3 };

// A file opened through the pool; its data follows a 28-byte head written when it is closed.
struct pool_file {
  pool_file* next;
  void* handle;
  uint32_t data_length;
  void* mapped;  // a mapped file's data (handed to the unmap callback minus the head)
};

inline constexpr uint32_t pool_file_head_size = 28;

struct pool {
  TonalPoolDesc desc;  // copy of the descriptor; pool_marker is -1
  int32_t byte_order;  // 1 little-endian
  int32_t lock_events; // nonzero while lock events go to the event callback
  pool_block* fixed;   // blocks of the fixed region, in address order
  pool_block* second;  // blocks of the second region, in address order
  pool_block* chunks;  // chunks from the allocate callback, newest first
  pool_file* files;
  int32_t file_count;
  void* owned;         // one block released at destruction
};

inline constexpr size_t pool_min_fixed_tonal = 40960;

// Makes a pool from a descriptor: 3 for a descriptor size below the record, missing callbacks
// (free with allocate; open, close, read), 7 without any memory (no region and no allocator, or a
// fixed region below `min_fixed` without an allocator) or when the pool record finds no room.
int32_t pool_create(pool** out, const TonalPoolDesc* desc, size_t min_fixed);
// Closes open files, hands every chunk back and sends event 513; the regions stay the caller's.
void pool_destroy(pool* p);
// Null when neither a block nor the allocate callback serves the request.
void* pool_alloc(pool* p, size_t size);
// Null is ignored, as is an address whose block is not in its list.
void pool_free(pool* p, void* address);
// `pool_alloc` followed by clearing the block.
void* pool_calloc(pool* p, size_t size);

// Usable size of a block handed out (what its head says).
uint32_t pool_block_size(const void* address);

// Files through the descriptor's callbacks: open for writing (7 when no file record fits, 3
// without a write callback or when the open callback fails), append data after the room of the
// head, close (writes the head "Norvane File", 255, -109142, data length, 0 at offset 0 and
// closes; 3 when writing or closing fails; the record is released either way).
int32_t pool_file_open(pool* p, const char* path, pool_file** out);
int32_t pool_file_append(pool* p, pool_file* f, const void* data, uint32_t bytes);
int32_t pool_file_close(pool* p, pool_file* f);

}  // namespace tonal
