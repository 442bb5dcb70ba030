#pragma once
// A ring of bytes from the pool: the front end's audio input and feature stores and the
// voice-activity engine's audio stores. Every operation gives 10 on a ring without capacity.
#include <cstdint>

namespace tonal {

struct pool;

struct byte_ring {
  pool* p = nullptr;
  uint8_t* base = nullptr;
  int32_t capacity = 0;
  int32_t read_pos = 0;
  int32_t held = 0;
  int32_t write_pos = 0;
  int32_t free_bytes = 0;
};

// Allocates and zeroes `capacity` bytes: 0, 3 (capacity below 1), 7 (no memory).
int32_t byte_ring_create(byte_ring* r, pool* p, int32_t capacity);
int32_t byte_ring_reset(byte_ring* r);
// Copies n bytes in, wrapping: 4 (nothing copied) when n exceeds the free bytes.
int32_t byte_ring_write(byte_ring* r, const void* data, int32_t n);
// Copies min(n, held) bytes out (n = -1: all) and consumes them; the count, or a negative code.
int32_t byte_ring_read(byte_ring* r, void* out, int32_t n);
// Copies min(n, held) bytes out but consumes only min(advance, copied) of them.
int32_t byte_ring_read_advance(byte_ring* r, void* out, int32_t n, int32_t advance);
// Consumes min(n, held) bytes without copying them; the count, or a negative code.
int32_t byte_ring_skip(byte_ring* r, int32_t n);
// Moves n bytes from `src` to `dst`: 4 when dst lacks room or src holds fewer (nothing moved).
int32_t byte_ring_move(byte_ring* dst, byte_ring* src, int32_t n);
void byte_ring_free(byte_ring* r);

}  // namespace tonal
