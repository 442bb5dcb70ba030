/*
 * Reads sections out of resources that the caller supplies as callbacks. The stream readers go
 * through fe_read_bytes to fe_read, which serves a range from the block cache when it can and from
 * the read callback otherwise; the context's status word tells the outcome. The mapping functions
 * lend memory instead of filling a caller's buffer, and record the loan in the stream until
 * fe_unmap takes it back. Scratch data and copied loans are low allocations, while streams and
 * sets are high ones, so a set can be built while scratch arrays are still held.
 */
#include "engine/text/txtfe/resource.h"

namespace txtfe {

namespace {

bool res_power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::uint8_t res_log2(std::uint32_t v) {
  std::uint8_t s = 0;
  while ((1u << s) < v) ++s;
  return s;
}

std::uint32_t res_u32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Loads the slots a cached range needs; false when a load failed. The last block of a resource is
// loaded only up to the resource's end, so a strict reader is never asked for bytes past it.
bool res_fill(fe_resource* r, std::uint32_t slot, std::uint32_t blocks, std::uint32_t span) {
  for (std::uint32_t k = 0; k < blocks; ++k) {
    std::uint32_t s = slot + k;
    // The tag holds the span number of the range's first slot, also for slots behind the last
    // regular one. With 512-byte blocks, 16 slots and one extra, a range starting in slot 15 of
    // span 0 may run into slot 16, which gets the block at 8192 and the tag 0.
    if (r->cache_tags[s] == static_cast<std::uint8_t>(span)) continue;
    std::uint64_t at = (static_cast<std::uint64_t>(span) << r->span_shift) + (static_cast<std::uint64_t>(s) << r->block_shift);
    std::uint64_t n = r->block_size;
    // The range was checked against the size beforehand, so at lies before the end and the
    // subtraction cannot wrap.
    if (r->size != 0 && at + n > r->size) n = r->size - at;
    unsigned char* block = r->cache_blocks + (static_cast<std::size_t>(s) << r->block_shift);
    if (n != 0 && r->read(r->user, block, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n)) == 0) {
      // The failed read may have overwritten part of the block, so its old tag no longer holds.
      r->cache_tags[s] = 255;
      return false;
    }
    r->cache_tags[s] = static_cast<std::uint8_t>(span);
  }
  return true;
}

// The cache slot and block count of a range, false when the range cannot go through the cache.
bool res_cached_range(const fe_resource* r, std::uint32_t offset, std::uint32_t length, std::uint32_t* slot,
                      std::uint32_t* blocks) {
  // While a range is lent out, other reads bypass the cache; a refill could overwrite the bytes
  // behind the lent pointer.
  if (r->cache_tags == nullptr || r->locked != 0) return false;
  // A range past the resource's end goes to the reader, which refuses it.
  if (r->size != 0 && static_cast<std::uint64_t>(offset) + length > r->size) return false;
  *slot = (offset >> r->block_shift) & r->slot_mask;
  *blocks = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(r->block_mask) + (offset & r->block_mask) + length) >> r->block_shift);
  // The range must fit in consecutive slots, with no wrap back to slot 0. With 512-byte blocks,
  // offset 500 and length 20 give (511 + 500 + 20) >> 9 = 2 blocks. Two blocks from slot 15 of 16
  // need 17 slots, so they fit only with an extra one.
  return static_cast<std::uint64_t>(*slot) + *blocks <= r->total_slots;
}

fe_stream* res_stream_at(fe_context* context, fe_resource* resource, std::uint32_t start, std::uint32_t size) {
  auto* s = static_cast<fe_stream*>(fe_alloc_high(sizeof(fe_stream), context->heap));
  if (s == nullptr) return nullptr;
  fe_memzero(sizeof(fe_stream), s);
  s->resource = resource;
  s->start = start;
  s->cursor = start;
  s->end = size == 0 ? fe_unbounded : start + size;
  return s;
}

// Reads one directory entry at the stream's cursor.
bool res_read_entry(fe_stream* s, fe_context* context, fe_id* id, std::uint32_t* offset, std::uint32_t* size) {
  unsigned char b[24];
  if (fe_read_bytes(s, context, b, 24) == 0) return false;
  id->d1 = res_u32(b);
  id->d2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
  id->d3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) id->d4[i] = b[8 + i];
  *offset = res_u32(b + 16);
  *size = res_u32(b + 20);
  return true;
}

// A directory entry is used only when its bytes lie inside the resource.
bool res_entry_inside(const fe_stream* s, std::uint32_t offset, std::uint32_t size) {
  // Summed in 64 bits, since offset and size come from the file and could wrap in 32. A resource
  // whose size word is 0 admits no entry that has any bytes.
  std::uint64_t begin = static_cast<std::uint64_t>(s->start) + offset;
  return begin + size <= s->resource->size;
}

}  // namespace

bool fe_desc_valid(const fe_res_desc* desc) {
  if (desc == nullptr) return false;
  if (desc->cache_tags == nullptr && desc->cache_blocks == nullptr) return true;
  if (desc->cache_tags == nullptr || desc->cache_blocks == nullptr) return false;
  return res_power_of_two(desc->block_size) && res_power_of_two(desc->block_count);
}

void fe_open_resource(fe_resource* resource, const fe_res_desc* desc) {
  fe_memzero(sizeof(fe_resource), resource);
  resource->user = desc->user;
  resource->read = desc->read;
  resource->map = desc->map;
  unsigned char b[4];
  // Read straight from the callback, because the cache is not set up yet and needs the size for
  // its own limits. A size of 0 switches off the end checks in the cache.
  resource->size = desc->read != nullptr && desc->read(desc->user, b, 8, 4) != 0 ? res_u32(b) : 0;
  if (desc->cache_tags == nullptr || desc->cache_blocks == nullptr) return;
  resource->cache_tags = desc->cache_tags;
  resource->cache_blocks = desc->cache_blocks;
  resource->total_slots = desc->block_count + desc->extra_blocks;
  for (std::uint32_t i = 0; i < resource->total_slots; ++i) resource->cache_tags[i] = 255;
  resource->block_shift = res_log2(desc->block_size);
  // One span is what the regular slots hold together: 512-byte blocks and 16 slots give 9 + 4 =
  // 13, or 8192 bytes.
  resource->span_shift = static_cast<std::uint8_t>(resource->block_shift + res_log2(desc->block_count));
  resource->block_mask = desc->block_size - 1;
  resource->slot_mask = desc->block_count - 1;
  resource->block_size = desc->block_size;
  // Span numbers 0..254 have tags of their own (255 marks an empty slot).
  if (resource->size != 0 && ((resource->size - 1) >> resource->span_shift) >= 255) resource->cache_tags = nullptr;
}

int fe_read(std::uint32_t offset, fe_resource* resource, std::uint32_t length, fe_context* context,
            void* destination) {
  std::uint32_t slot = 0;
  std::uint32_t blocks = 0;
  if (res_cached_range(resource, offset, length, &slot, &blocks)) {
    if (!res_fill(resource, slot, blocks, offset >> resource->span_shift)) return context->status = 0;
    fe_memcpy(destination,
              resource->cache_blocks + (static_cast<std::size_t>(slot) << resource->block_shift) +
                  (offset & resource->block_mask),
              length);
    return context->status = 1;
  }
  context->status = resource->read(resource->user, destination, offset, length) != 0 ? 1 : 0;
  return context->status;
}

// Leaves the status word alone unless a cache load fails, so callers that test it afterwards must
// come in with a non-zero status. At most one cached range of a resource is lent at a time; its
// lock stays until fe_unmap.
const void* fe_map(std::uint32_t offset, fe_resource* resource, fe_context* context, std::uint32_t length) {
  std::uint32_t slot = 0;
  std::uint32_t blocks = 0;
  if (res_cached_range(resource, offset, length, &slot, &blocks)) {
    resource->locked = 1;
    if (!res_fill(resource, slot, blocks, offset >> resource->span_shift)) {
      resource->locked = 0;
      context->status = 0;
      return nullptr;
    }
    return resource->cache_blocks + (static_cast<std::size_t>(slot) << resource->block_shift) +
           (offset & resource->block_mask);
  }
  if (resource->map == nullptr) return nullptr;
  return resource->map(resource->user, offset, length);
}

fe_stream_set* fe_stream_set_open(std::uint32_t count, fe_context* context, fe_resource* resources) {
  auto* set = static_cast<fe_stream_set*>(fe_alloc_high(sizeof(fe_stream_set), context->heap));
  if (set == nullptr) return nullptr;
  auto* streams = static_cast<fe_stream*>(fe_alloc_high(sizeof(fe_stream) * count, context->heap));
  if (streams == nullptr) {
    // Frees take a size and no pointer, so they must run in the reverse order of the allocations;
    // fe_stream_set_release does the same.
    fe_free_high(sizeof(fe_stream_set), context->heap);
    return nullptr;
  }
  fe_memzero(sizeof(fe_stream) * count, streams);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The streams point into the caller's array, which must outlive the set.
    streams[i].resource = &resources[i];
    streams[i].end = resources[i].size == 0 ? fe_unbounded : resources[i].size;
  }
  set->streams = streams;
  set->count = count;
  return set;
}

void fe_stream_set_release(fe_stream_set* set, fe_context* context) {
  if (set == nullptr) return;
  fe_free_high(sizeof(fe_stream) * set->count, context->heap);
  fe_free_high(sizeof(fe_stream_set), context->heap);
}

fe_stream* fe_stream_new(fe_context* context, std::uint32_t size, std::uint32_t start, fe_resource* resource) {
  return res_stream_at(context, resource, start, size);
}

void fe_stream_release(fe_stream* stream, fe_context* context) {
  if (stream != nullptr) fe_free_high(sizeof(fe_stream), context->heap);
}

// Collects the hits in scratch arrays first, because the number of streams in the result is known
// only at the end. Each input stream gives at most one hit, so count elements suffice. Null is the
// answer for no hit as well as for a failure.
fe_stream_set* fe_find_sections(fe_stream_set* set, fe_context* context, const fe_id* id) {
  fe_heap* heap = context->heap;
  const std::uint32_t count = set->count;
  auto* found_res = static_cast<fe_resource**>(fe_alloc_low(sizeof(fe_resource*) * count, heap));
  auto* found_start = static_cast<std::uint32_t*>(fe_alloc_low(sizeof(std::uint32_t) * count, heap));
  auto* found_size = static_cast<std::uint32_t*>(fe_alloc_low(sizeof(std::uint32_t) * count, heap));
  auto give_back = [&] {
    if (found_size != nullptr) fe_free_low(heap, sizeof(std::uint32_t) * count);
    if (found_start != nullptr) fe_free_low(heap, sizeof(std::uint32_t) * count);
    if (found_res != nullptr) fe_free_low(heap, sizeof(fe_resource*) * count);
  };
  if (found_res == nullptr || found_start == nullptr || found_size == nullptr) {
    give_back();
    return nullptr;
  }
  std::uint32_t hits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    fe_stream* s = &set->streams[i];
    // Skips the tag and size words to reach the entry count; the search moves the set's own
    // cursors and does not restore them.
    s->cursor = s->start + 12;
    std::uint32_t n = fe_read_u32(s, context);
    // fe_read_u32 answers 0 on failure too, and only the status word tells that from an empty
    // directory.
    if (context->status == 0) {
      give_back();
      return nullptr;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      fe_id entry{};
      std::uint32_t offset = 0;
      std::uint32_t size = 0;
      if (!res_read_entry(s, context, &entry, &offset, &size)) {
        give_back();
        return nullptr;
      }
      // An entry with the right id but bytes outside the resource is passed over, and a later one
      // with the same id may still match.
      if (fe_id_equal(&entry, id) && res_entry_inside(s, offset, size)) {
        found_res[hits] = s->resource;
        found_start[hits] = s->start + offset;
        found_size[hits] = size;
        ++hits;
        break;
      }
    }
  }
  fe_stream_set* result = nullptr;
  if (hits != 0) {
    result = static_cast<fe_stream_set*>(fe_alloc_high(sizeof(fe_stream_set), heap));
    fe_stream* streams =
        result != nullptr ? static_cast<fe_stream*>(fe_alloc_high(sizeof(fe_stream) * hits, heap)) : nullptr;
    if (streams == nullptr) {
      if (result != nullptr) fe_free_high(sizeof(fe_stream_set), heap);
      result = nullptr;
    } else {
      fe_memzero(sizeof(fe_stream) * hits, streams);
      for (std::uint32_t h = 0; h < hits; ++h) {
        streams[h].resource = found_res[h];
        streams[h].start = found_start[h];
        streams[h].cursor = found_start[h];
        streams[h].end = found_size[h] == 0 ? fe_unbounded : found_start[h] + found_size[h];
      }
      result->streams = streams;
      result->count = hits;
    }
  }
  give_back();
  return result;
}

// Looks through the streams in order and answers a new stream on the first match, to be given back
// with fe_stream_release. A failed read in one stream ends the search without trying the rest.
fe_stream* fe_find_section(fe_stream_set* set, fe_context* context, const fe_id* id) {
  for (std::uint32_t i = 0; i < set->count; ++i) {
    fe_stream* s = &set->streams[i];
    s->cursor = s->start + 12;
    std::uint32_t n = fe_read_u32(s, context);
    if (context->status == 0) return nullptr;
    for (std::uint32_t k = 0; k < n; ++k) {
      fe_id entry{};
      std::uint32_t offset = 0;
      std::uint32_t size = 0;
      if (!res_read_entry(s, context, &entry, &offset, &size)) return nullptr;
      if (fe_id_equal(&entry, id) && res_entry_inside(s, offset, size))
        return res_stream_at(context, s->resource, s->start + offset, size);
    }
  }
  return nullptr;
}

int fe_read_bytes(fe_stream* stream, fe_context* context, void* destination, std::uint32_t n) {
  // The cursor moves only after a successful read, so a failed one can be repeated at the same
  // place. The section's end is not checked here; fe_read_at does that.
  if (fe_read(stream->cursor, stream->resource, n, context, destination) == 0) return 0;
  stream->cursor += n;
  return 1;
}

std::uint32_t fe_section_size(const fe_stream* stream) {
  return stream->end == fe_unbounded ? fe_unbounded : stream->end - stream->start;
}

int fe_read_at(fe_stream* stream, fe_context* context, std::uint32_t offset, void* destination, std::uint32_t n) {
  const std::uint32_t size = fe_section_size(stream);
  // Offset is compared first so that size - offset cannot wrap: in a section of 100 bytes, offset
  // 98 with n = 4 fails because 4 > 2.
  if (size != fe_unbounded && (offset > size || n > size - offset)) {
    context->status = 0;
    return 0;
  }
  if (offset > 0xffffffffu - stream->start) {
    context->status = 0;
    return 0;
  }
  stream->cursor = stream->start + offset;
  return fe_read_bytes(stream, context, destination, n);
}

// 0 is also a valid byte, so callers that must notice a failure look at the status word; the wider
// readers work alike.
std::uint8_t fe_read_u8(fe_stream* stream, fe_context* context) {
  unsigned char b[1] = {0};
  return fe_read_bytes(stream, context, b, 1) != 0 ? b[0] : 0;
}

std::uint16_t fe_read_u16(fe_stream* stream, fe_context* context) {
  unsigned char b[2] = {0, 0};
  if (fe_read_bytes(stream, context, b, 2) == 0) return 0;
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t fe_read_u32(fe_stream* stream, fe_context* context) {
  unsigned char b[4] = {0, 0, 0, 0};
  if (fe_read_bytes(stream, context, b, 4) == 0) return 0;
  return res_u32(b);
}

int fe_read_u16s(fe_stream* stream, fe_context* context, std::uint32_t n, std::uint16_t* destination) {
  for (std::uint32_t i = 0; i < n; ++i) {
    destination[i] = fe_read_u16(stream, context);
    if (context->status == 0) return 0;
  }
  return 1;
}

int fe_read_u32s(fe_stream* stream, fe_context* context, std::uint32_t n, std::uint32_t* destination) {
  for (std::uint32_t i = 0; i < n; ++i) {
    destination[i] = fe_read_u32(stream, context);
    if (context->status == 0) return 0;
  }
  return 1;
}

const void* fe_map_bytes(std::uint32_t n, fe_stream* stream, fe_context* context) {
  fe_resource* r = stream->resource;
  // Taken before fe_map, which may set the lock itself. If another loan already held it, the new
  // pointer came from the map callback, and marking it as a cache loan would let fe_unmap drop the
  // other loan's lock.
  const bool was_locked = r->locked != 0;
  const void* p = fe_map(stream->cursor, r, context, n);
  if (context->status == 0) return nullptr;
  if (p != nullptr) {
    stream->lent = const_cast<void*>(p);
    stream->lent_size = n;
    stream->lent_kind = !was_locked && r->locked != 0 ? fe_lent_cache : fe_lent_mapped;
    stream->cursor += n;
    return p;
  }
  void* copy = fe_alloc_low(n, context->heap);
  if (copy == nullptr) return nullptr;
  if (fe_read_bytes(stream, context, copy, n) == 0) {
    fe_free_low(context->heap, n);
    return nullptr;
  }
  stream->lent = copy;
  stream->lent_size = n;
  stream->lent_kind = fe_lent_low;
  return copy;
}

const std::uint16_t* fe_load_u16s(fe_stream* stream, fe_context* context, std::uint32_t n) {
  // The copy is in host order and belongs to the stream as a loan; a previous loan must have been
  // returned, since its record is overwritten.
  auto* buffer = static_cast<std::uint16_t*>(fe_alloc_low(2 * static_cast<std::size_t>(n), context->heap));
  if (buffer == nullptr) return nullptr;
  if (fe_read_u16s(stream, context, n, buffer) == 0) {
    fe_free_low(context->heap, 2 * static_cast<std::size_t>(n));
    return nullptr;
  }
  stream->lent = buffer;
  stream->lent_size = 2 * n;
  stream->lent_kind = fe_lent_low;
  return buffer;
}

const std::uint32_t* fe_load_u32s(fe_stream* stream, fe_context* context, std::uint32_t n) {
  auto* buffer = static_cast<std::uint32_t*>(fe_alloc_low(4 * static_cast<std::size_t>(n), context->heap));
  if (buffer == nullptr) return nullptr;
  if (fe_read_u32s(stream, context, n, buffer) == 0) {
    fe_free_low(context->heap, 4 * static_cast<std::size_t>(n));
    return nullptr;
  }
  stream->lent = buffer;
  stream->lent_size = 4 * n;
  stream->lent_kind = fe_lent_low;
  return buffer;
}

// Low buffers are freed by size alone, so loans of several streams go back in the reverse of the
// order they were taken. A mapped range needs no release here, and a second call does nothing.
void fe_unmap(fe_stream* stream, fe_context* context) {
  if (stream->lent_kind == fe_lent_low)
    fe_free_low(context->heap, stream->lent_size);
  else if (stream->lent_kind == fe_lent_cache)
    stream->resource->locked = 0;
  stream->lent = nullptr;
  stream->lent_size = 0;
  stream->lent_kind = fe_lent_none;
}

bool fe_check_resource_tag(fe_context* context, fe_stream_set* set) {
  if (set == nullptr || set->count == 0) return false;
  fe_stream* first = &set->streams[0];
  first->cursor = first->start;
  unsigned char b[4];
  if (fe_read_bytes(first, context, b, 4) == 0) return false;
  // Just the first two characters are compared, so the version digit does not matter.
  return b[0] == static_cast<unsigned char>(fe_version_word[0]) && b[1] == static_cast<unsigned char>(fe_version_word[1]);
}

}  // namespace txtfe
