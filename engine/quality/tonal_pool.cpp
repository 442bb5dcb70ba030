/*
 * Hands out memory from a region given by the caller, or from its allocate callback when the
 * region has no room, and keeps the list of open files. A pool_block head lies just before each
 * returned address, and its state tells pool_free which list the block belongs to. Region lists
 * run in address order without gaps, which is what lets free neighbours merge. The pool record
 * itself sits in such a block, so pool_destroy has to finish its work from a copy.
 */
#include "engine/quality/tonal_pool.h"

#include <cstring>

namespace tonal {
namespace {

constexpr size_t pool_head = sizeof(pool_block);
constexpr size_t pool_align = 8;
constexpr uint32_t pool_front_split = 131072;

uintptr_t pool_round_up(uintptr_t v) { return (v + pool_align - 1) & ~uintptr_t(pool_align - 1); }

// A nonzero answer from the callback turns lock events off for all later calls, including the
// unlock that would pair with this one.
void pool_lock(pool* p) {
  if (p->lock_events && p->desc.event && p->desc.event(p->desc.user, p, TONAL_EVENT_LOCK, 0) != 0)
    p->lock_events = 0;
}
void pool_unlock(pool* p) {
  if (p->lock_events && p->desc.event && p->desc.event(p->desc.user, p, TONAL_EVENT_UNLOCK, 0) != 0)
    p->lock_events = 0;
}

// One free block covering a region (rounded to the alignment), or null when it has no room.
pool_block* pool_region_block(void* region, size_t size) {
  if (!region) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(region);
  const uintptr_t aligned = pool_round_up(start);
  const size_t lost = aligned - start;
  // Room for the head and the smallest request, 32 bytes, is required; the test also keeps the
  // subtraction below from wrapping.
  if (size < lost + pool_head + 32) return nullptr;
  size_t usable = (size - lost - pool_head) & ~size_t(pool_align - 1);
  // Block sizes are held in 32 bits, so whatever a larger region has beyond this stays unused.
  if (usable > 0xFFFFFFF0u) usable = 0xFFFFFFF0u;
  auto* b = reinterpret_cast<pool_block*>(aligned);
  b->state = block_free;
  b->padding = 0;
  b->unused = 0;
  b->size = static_cast<uint32_t>(usable);
  b->next = nullptr;
  return b;
}

// Rounds up to a multiple of 8 with a floor of 32: 1 becomes 32 and 33 becomes 40.
size_t pool_request(size_t size) {
  size_t r = (size + pool_align - 1) & ~size_t(pool_align - 1);
  return r < 32 ? 32 : r;
}

// Best fit in a region's list, split by the front/end rule; null when no free block fits.
void* pool_from_list(pool_block* list, size_t req, uint8_t state) {
  pool_block* best = nullptr;
  for (pool_block* b = list; b; b = b->next)
    if (b->state == block_free && b->size >= req && (!best || b->size < best->size)) best = b;
  if (!best) return nullptr;
  // Split only when the rest, after its own head, is still above min(request, 1024) plus a head:
  // a block of 100 usable bytes serves a request of 40 whole.
  const size_t keep = req < 1024 ? req : 1024;
  if (best->size > req + keep + 2 * pool_head) {
    // Requests above 131072 bytes take the front of a free block and smaller ones its end, which
    // keeps long and short blocks apart.
    if (req > pool_front_split) {
      // The front serves the request; the rest stays free after it.
      auto* rest = reinterpret_cast<pool_block*>(reinterpret_cast<char*>(best) + pool_head + req);
      rest->state = block_free;
      rest->padding = 0;
      rest->unused = 0;
      // Size and link are read from best before its own fields are changed below.
      rest->size = static_cast<uint32_t>(best->size - req - pool_head);
      rest->next = best->next;
      best->next = rest;
      best->size = static_cast<uint32_t>(req);
    } else {
      // The end serves the request; the free block shrinks.
      best->size = static_cast<uint32_t>(best->size - req - pool_head);
      // The new head's place follows from the size just reduced, so that store has to come first.
      auto* used = reinterpret_cast<pool_block*>(reinterpret_cast<char*>(best) + pool_head + best->size);
      used->padding = 0;
      used->unused = 0;
      used->size = static_cast<uint32_t>(req);
      used->next = best->next;
      best->next = used;
      best = used;
    }
  }
  best->state = state;
  return reinterpret_cast<char*>(best) + pool_head;
}

void* pool_from_chunk(pool* p, size_t req) {
  if (!p->desc.allocate || req > 0xFFFFFFF0u - 2 * pool_align) return nullptr;
  // The 7 extra bytes leave room to align the start. If raw lies 3 past a multiple of 8, padding
  // becomes 5, and pool_release_chunk steps back by it to hand release the original address.
  void* raw = p->desc.allocate(p->desc.user, 0, req + pool_head + pool_align - 1);
  if (!raw) return nullptr;
  const uintptr_t at = pool_round_up(reinterpret_cast<uintptr_t>(raw));
  auto* b = reinterpret_cast<pool_block*>(at);
  b->state = block_chunk;
  b->padding = static_cast<uint8_t>(at - reinterpret_cast<uintptr_t>(raw));
  b->unused = 0;
  b->size = static_cast<uint32_t>(req);
  b->next = p->chunks;
  p->chunks = b;
  return reinterpret_cast<char*>(b) + pool_head;
}

// Frees a block of an address-ordered region list, merging it with free neighbours.
void pool_free_in_list(pool_block*& list, pool_block* blk) {
  pool_block* prev = nullptr;
  pool_block* b = list;
  while (b && b != blk) {
    prev = b;
    b = b->next;
  }
  // A block that is not in this list is left untouched.
  if (!b) return;
  b->state = block_free;
  // The following block is merged first, so that the one before takes in the combined size. Free
  // blocks of 32 and 64 around one of 40 become a single block of 136 plus two heads. As free
  // blocks never stay side by side, one merge on each side is enough.
  if (b->next && b->next->state == block_free) {
    b->size += b->next->size + static_cast<uint32_t>(pool_head);
    b->next = b->next->next;
  }
  if (prev && prev->state == block_free) {
    prev->size += b->size + static_cast<uint32_t>(pool_head);
    prev->next = b->next;
  }
}

void pool_release_chunk(pool* p, pool_block* b) {
  void* raw = reinterpret_cast<char*>(b) - b->padding;
  p->desc.release(p->desc.user, raw);
}

}  // namespace

int32_t pool_create(pool** out, const TonalPoolDesc* desc, size_t min_fixed) {
  if (!out || !desc || desc->size < sizeof(TonalPoolDesc)) return TONAL_E_ARG;
  if (!desc->fixed_region && !desc->allocate) return TONAL_E_NOMEM;
  if (!desc->allocate && desc->fixed_size < min_fixed) return TONAL_E_NOMEM;
  if (desc->allocate && !desc->release) return TONAL_E_ARG;
  // write may be null here; pool_file_open tests for it.
  if (!desc->open || !desc->close || !desc->read) return TONAL_E_ARG;

  pool made{};
  made.desc = *desc;
  made.desc.size = sizeof(TonalPoolDesc);
  made.desc.pool_marker = -1;
  made.byte_order = 1;
  made.lock_events = desc->event ? 1 : 0;
  made.fixed = pool_region_block(desc->fixed_region, desc->fixed_size);
  made.second = pool_region_block(desc->second_region, desc->second_size);
  if (!made.fixed && !desc->allocate) return TONAL_E_NOMEM;

  const size_t req = pool_request(sizeof(pool));
  void* at = pool_from_list(made.second, req, block_second);
  if (!at) at = pool_from_list(made.fixed, req, block_fixed);
  // This links the record's own block into made.chunks, so made is copied into place only
  // afterwards; the finished pool then lists that block and pool_destroy releases it.
  if (!at) at = pool_from_chunk(&made, req);
  if (!at) return TONAL_E_NOMEM;
  auto* p = static_cast<pool*>(at);
  *p = made;
  *out = p;
  return TONAL_OK;
}

void pool_destroy(pool* p) {
  if (!p) return;
  if (p->owned) {
    void* owned = p->owned;
    p->owned = nullptr;
    pool_free(p, owned);
  }
  while (p->files) pool_file_close(p, p->files);
  // The record may lie in a chunk released below, so the remaining steps use the copy.
  pool copy = *p;
  std::memset(static_cast<void*>(p), 0, sizeof(pool));
  for (pool_block* b = copy.chunks; b;) {
    // Read before the release, since the head goes away with its chunk.
    pool_block* next = b->next;
    pool_release_chunk(&copy, b);
    b = next;
  }
  copy.chunks = nullptr;
  if (copy.desc.event) copy.desc.event(copy.desc.user, &copy, TONAL_EVENT_RELEASED, 0);
}

void* pool_alloc(pool* p, size_t size) {
  if (!p) return nullptr;
  const size_t req = pool_request(size);
  pool_lock(p);
  // Only the fixed region is searched; the second one serves pool_create alone.
  void* at = req <= 0xFFFFFFF0u ? pool_from_list(p->fixed, req, block_fixed) : nullptr;
  if (!at) at = pool_from_chunk(p, req);
  pool_unlock(p);
  return at;
}

void* pool_calloc(pool* p, size_t size) {
  void* at = pool_alloc(p, size);
  if (at) std::memset(at, 0, size);
  return at;
}

void pool_free(pool* p, void* address) {
  if (!p || !address) return;
  // The head is read before any check, so the address must come from this module's allocation. A
  // head already marked free matches no branch below.
  auto* b = reinterpret_cast<pool_block*>(static_cast<char*>(address) - pool_head);
  pool_lock(p);
  if (b->state == block_fixed) {
    pool_free_in_list(p->fixed, b);
  } else if (b->state == block_second) {
    pool_free_in_list(p->second, b);
  } else if (b->state == block_chunk) {
    pool_block* prev = nullptr;
    pool_block* c = p->chunks;
    while (c && c != b) {
      prev = c;
      c = c->next;
    }
    if (c) {
      (prev ? prev->next : p->chunks) = c->next;
      pool_release_chunk(p, c);
    }
  }
  pool_unlock(p);
}

uint32_t pool_block_size(const void* address) {
  return reinterpret_cast<const pool_block*>(static_cast<const char*>(address) - pool_head)->size;
}

int32_t pool_file_open(pool* p, const char* path, pool_file** out) {
  if (!p || !path || !out || !p->desc.write) return TONAL_E_ARG;
  auto* f = static_cast<pool_file*>(pool_calloc(p, sizeof(pool_file)));
  if (!f) return TONAL_E_NOMEM;
  f->handle = p->desc.open(p->desc.user, path);
  if (!f->handle) {
    pool_free(p, f);
    return TONAL_E_ARG;
  }
  pool_lock(p);
  f->next = p->files;
  p->files = f;
  ++p->file_count;
  pool_unlock(p);
  *out = f;
  return TONAL_OK;
}

int32_t pool_file_append(pool* p, pool_file* f, const void* data, uint32_t bytes) {
  if (!p || !f || (!data && bytes)) return TONAL_E_ARG;
  if (bytes == 0) return TONAL_OK;
  // Data starts behind the space for the head, which pool_file_close writes once the length is
  // known. The length grows only after a successful write, so a failed one can be repeated at the
  // same place.
  const int64_t at = int64_t(pool_file_head_size) + f->data_length;
  if (!p->desc.write(p->desc.user, f->handle, data, at, bytes)) return TONAL_E_ARG;
  f->data_length += bytes;
  return TONAL_OK;
}

int32_t pool_file_close(pool* p, pool_file* f) {
  if (!p || !f) return TONAL_E_ARG;
  pool_lock(p);
  pool_file** link = &p->files;
  while (*link && *link != f) link = &(*link)->next;
  const bool listed = *link == f;
  if (listed) {
    *link = f->next;
    --p->file_count;
  }
  pool_unlock(p);
  // A file that is not in the list is refused before any of its fields is read.
  if (!listed) return TONAL_E_ARG;
  int32_t rc = TONAL_OK;
  if (f->mapped) {
    // mapped points just past the file head, so stepping back gives the start of the mapping.
    if (p->desc.unmap) p->desc.unmap(p->desc.user, static_cast<char*>(f->mapped) - pool_file_head_size);
  } else {
    unsigned char head[pool_file_head_size] = {};
    std::memcpy(head, "Norvane File", 12);
    const int32_t words[4] = {255, -109142, static_cast<int32_t>(f->data_length), 0};
    std::memcpy(head + 12, words, sizeof(words));
    if (!p->desc.write(p->desc.user, f->handle, head, 0, pool_file_head_size)) rc = TONAL_E_ARG;
    // The handle is closed and the record freed even if the head could not be written; the file is
    // already out of the list, so the loop in pool_destroy ends.
    if (!p->desc.close(p->desc.user, f->handle)) rc = TONAL_E_ARG;
  }
  pool_free(p, f);
  return rc;
}

}  // namespace tonal
