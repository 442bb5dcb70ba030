#pragma once
// Resources of the paper-text front end: the caller's descriptor (read and map callbacks and an
// optional direct-mapped block cache with one-byte tags), the resource record, streams with
// little-endian readers, stream sets and the section directory lookup by 16-byte id.
// File layout (little-endian): 0 "Is" version tag, 8 u32 resource size, 12 u32 section count N,
// 16 N entries of 24 bytes {id, u32 offset from the resource start, u32 size}.
// Every reader stores its outcome in the context's status word (0 = failed).
#include <cstddef>
#include <cstdint>

#include "engine/text/txtfe/heap.h"

namespace txtfe {

using fe_read_fn = int (*)(void* user, void* destination, std::uint32_t offset, std::uint32_t length);
using fe_map_fn = const void* (*)(void* user, std::uint32_t offset, std::uint32_t length);

struct fe_res_desc {
  void* user;
  fe_read_fn read;
  fe_map_fn map;  // may be null
  void* reserved;
  std::uint8_t* cache_tags;     // block count + extra blocks tag bytes, or null
  unsigned char* cache_blocks;  // (block count + extra blocks) x block size bytes, or null
  std::uint32_t block_size;     // a power of two
  std::uint32_t block_count;    // a power of two
  std::uint32_t extra_blocks;   // slots a read may spill into behind the last regular one
};

struct fe_resource {
  void* user;
  std::uint32_t size;  // the u32 at offset 8 of the resource, 0 when it could not be read
  std::uint32_t index;
  fe_read_fn read;
  fe_map_fn map;
  std::uint8_t* cache_tags;  // null: every read goes to the read callback
  unsigned char* cache_blocks;
  std::uint8_t block_shift;
  std::uint8_t span_shift;
  std::uint32_t block_mask;
  std::uint32_t slot_mask;
  std::uint32_t block_size;
  std::uint32_t total_slots;
  std::uint8_t locked;  // set while a mapped range of the cache is handed out
  std::uint8_t reserved;
};

inline constexpr std::uint32_t fe_unbounded = 0xffffffffu;

enum : std::uint8_t { fe_lent_none = 0, fe_lent_low = 1, fe_lent_cache = 2, fe_lent_mapped = 3 };

struct fe_stream {
  fe_resource* resource;
  std::uint32_t start;
  std::uint32_t end;  // start + size, or fe_unbounded
  std::uint32_t cursor;
  void* lent;  // the buffer lent to the stream's user, or null
  std::uint32_t lent_size;
  std::uint8_t lent_kind;
};

struct fe_stream_set {
  fe_stream* streams;
  std::uint32_t count;
};

// The version tag every first resource starts with ("Is" of "IsResV4"; files carry "IsResV6").
inline constexpr char fe_version_word[] = "IsResV4";

bool fe_desc_valid(const fe_res_desc* desc);
// Copies the callbacks, reads the size word and lays out the cache. A resource spanning more
// than 255 cache spans would alias its one-byte tags, so it is read without the cache.
void fe_open_resource(fe_resource* resource, const fe_res_desc* desc);

int fe_read(std::uint32_t offset, fe_resource* resource, std::uint32_t length, fe_context* context,
            void* destination);
const void* fe_map(std::uint32_t offset, fe_resource* resource, fe_context* context, std::uint32_t length);

fe_stream_set* fe_stream_set_open(std::uint32_t count, fe_context* context, fe_resource* resources);
void fe_stream_set_release(fe_stream_set* set, fe_context* context);
fe_stream* fe_stream_new(fe_context* context, std::uint32_t size, std::uint32_t start, fe_resource* resource);
void fe_stream_release(fe_stream* stream, fe_context* context);

// Sections whose directory entry lies inside the resource; a repeated id: the first entry wins.
fe_stream_set* fe_find_sections(fe_stream_set* set, fe_context* context, const fe_id* id);
fe_stream* fe_find_section(fe_stream_set* set, fe_context* context, const fe_id* id);

std::uint8_t fe_read_u8(fe_stream* stream, fe_context* context);
std::uint16_t fe_read_u16(fe_stream* stream, fe_context* context);
std::uint32_t fe_read_u32(fe_stream* stream, fe_context* context);
int fe_read_bytes(fe_stream* stream, fe_context* context, void* destination, std::uint32_t n);
int fe_read_u16s(fe_stream* stream, fe_context* context, std::uint32_t n, std::uint16_t* destination);
int fe_read_u32s(fe_stream* stream, fe_context* context, std::uint32_t n, std::uint32_t* destination);

// Reads n bytes at an offset from the section's start; a range that does not lie inside the
// section (an unbounded one: inside the resource) drops the status word and reads nothing.
int fe_read_at(fe_stream* stream, fe_context* context, std::uint32_t offset, void* destination, std::uint32_t n);
// The section's size (fe_unbounded for an unbounded stream).
std::uint32_t fe_section_size(const fe_stream* stream);

const void* fe_map_bytes(std::uint32_t n, fe_stream* stream, fe_context* context);
const std::uint16_t* fe_load_u16s(fe_stream* stream, fe_context* context, std::uint32_t n);
const std::uint32_t* fe_load_u32s(fe_stream* stream, fe_context* context, std::uint32_t n);
void fe_unmap(fe_stream* stream, fe_context* context);

bool fe_check_resource_tag(fe_context* context, fe_stream_set* set);

}  // namespace txtfe
