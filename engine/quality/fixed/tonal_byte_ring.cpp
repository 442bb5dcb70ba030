/*
 * Keeps a circular byte store in which held plus free_bytes equals capacity. Equal read and write
 * positions mean either empty or full, and held tells which. Writes advance write_pos, while
 * reads, skips and moves release bytes through ring_consume.
 */
#include "engine/quality/fixed/tonal_byte_ring.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_pool.h"

namespace tonal {
namespace {

void ring_copy_out(const byte_ring* r, uint8_t* out, int32_t n) {
  // With capacity 8, read_pos 6 and n 5, two bytes come from the end and three from the base; n
  // must not exceed held.
  const int32_t first = std::min(n, r->capacity - r->read_pos);
  std::memcpy(out, r->base + r->read_pos, static_cast<size_t>(first));
  std::memcpy(out + first, r->base, static_cast<size_t>(n - first));
}

void ring_consume(byte_ring* r, int32_t n) {
  r->read_pos = (r->read_pos + n) % r->capacity;
  r->held -= n;
  r->free_bytes += n;
}

}  // namespace

// Overwrites the struct without freeing, so a ring that still owns storage must be freed first.
// The pool is kept for that release and must outlive the ring.
int32_t byte_ring_create(byte_ring* r, pool* p, int32_t capacity) {
  *r = byte_ring{};
  if (capacity < 1) return TONAL_E_ARG;
  r->base = static_cast<uint8_t*>(pool_calloc(p, static_cast<size_t>(capacity)));
  if (!r->base) return TONAL_E_NOMEM;
  r->p = p;
  r->capacity = r->free_bytes = capacity;
  return TONAL_OK;
}

int32_t byte_ring_reset(byte_ring* r) {
  if (r->capacity <= 0) return TONAL_E_SMALL;
  r->read_pos = r->write_pos = r->held = 0;
  r->free_bytes = r->capacity;
  return TONAL_OK;
}

int32_t byte_ring_write(byte_ring* r, const void* data, int32_t n) {
  if (r->capacity <= 0) return TONAL_E_SMALL;
  // Staying within the free bytes also keeps the wrapped second piece from reaching unread data.
  if (n < 0 || n > r->free_bytes) return TONAL_E_FULL;
  if (n == 0) return TONAL_OK;
  const auto* in = static_cast<const uint8_t*>(data);
  const int32_t first = std::min(n, r->capacity - r->write_pos);
  std::memcpy(r->base + r->write_pos, in, static_cast<size_t>(first));
  std::memcpy(r->base, in + first, static_cast<size_t>(n - first));
  r->write_pos = (r->write_pos + n) % r->capacity;
  r->held += n;
  r->free_bytes -= n;
  return TONAL_OK;
}

int32_t byte_ring_read_advance(byte_ring* r, void* out, int32_t n, int32_t advance) {
  if (r->capacity <= 0) return -TONAL_E_SMALL;
  const int32_t count = (n < 0) ? r->held : std::min(n, r->held);
  ring_copy_out(r, static_cast<uint8_t*>(out), count);
  // Advancing by less than was copied leaves the tail to be read again, giving overlapping reads;
  // a negative advance consumes nothing.
  ring_consume(r, std::clamp(advance, 0, count));
  return count;
}

int32_t byte_ring_read(byte_ring* r, void* out, int32_t n) {
  // A negative n is replaced by held for the advance, which would otherwise clamp to 0 and consume
  // nothing.
  return byte_ring_read_advance(r, out, n, n < 0 ? r->held : n);
}

int32_t byte_ring_skip(byte_ring* r, int32_t n) {
  if (r->capacity <= 0) return -TONAL_E_SMALL;
  const int32_t count = std::clamp(n, 0, r->held);
  ring_consume(r, count);
  return count;
}

int32_t byte_ring_move(byte_ring* dst, byte_ring* src, int32_t n) {
  if (dst->capacity <= 0 || src->capacity <= 0) return TONAL_E_SMALL;
  if (n < 0 || n > dst->free_bytes || n > src->held) return TONAL_E_FULL;
  for (int32_t done = 0; done < n;) {
    // Each piece stops at whichever ring wraps first. With both capacities 8, read_pos 6,
    // write_pos 3 and n 5, the pieces are 2 and 3.
    const int32_t piece = std::min({n - done, src->capacity - src->read_pos, dst->capacity - dst->write_pos});
    std::memcpy(dst->base + dst->write_pos, src->base + src->read_pos, static_cast<size_t>(piece));
    dst->write_pos = (dst->write_pos + piece) % dst->capacity;
    dst->held += piece;
    dst->free_bytes -= piece;
    ring_consume(src, piece);
    done += piece;
  }
  return TONAL_OK;
}

// Clearing the struct makes a second free harmless and leaves capacity 0, which the other
// operations refuse.
void byte_ring_free(byte_ring* r) {
  if (r->base) pool_free(r->p, r->base);
  *r = byte_ring{};
}

}  // namespace tonal
