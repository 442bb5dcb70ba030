#pragma once
// Resource files of the front end: the caller's descriptor (a read callback and an optional block
// cache), the resource record built from it, streams with little-endian readers, and section sets
// that find sections by their 16-byte ids in the container directory:
//   0 "Is…" (the engine's head tag is "IsResV6"), 8 uint32 total size, 12 uint32 entry count,
//   16 entries of 24 bytes {id, uint32 offset from the container start, uint32 size (0 = unbounded)}.
// Every read stores its success in the environment status; a caller stops when it reads 0.
#include <cstddef>
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

// read(user, destination, file offset, size) -> nonzero when all size bytes were read.
using fe_read_fn = int (*)(void* user, void* destination, std::uint32_t offset, std::uint32_t size);

struct resource_desc {
  void* user;
  fe_read_fn read;
  void* unused1;
  void* unused2;
  std::int32_t* cache_tags;          // block count + extra blocks tags, or null
  unsigned char* cache_blocks;       // (block count + extra blocks) x block size bytes, or null
  std::uint32_t block_size;
  std::uint32_t block_count;
  std::uint32_t extra_blocks;
};

struct resource_record {
  void* user;
  std::uint32_t size;  // the uint32 at offset 8 of the file, 0 when that read failed
  fe_read_fn read;
  std::int32_t* cache_tags;
  unsigned char* cache_blocks;
  std::uint32_t block_shift;     // log2 block size
  std::uint32_t page_shift;      // log2 block size + log2 block count
  std::uint32_t offset_mask;     // block size - 1
  std::uint32_t slot_mask;       // block count - 1
  std::uint32_t block_size;
  std::uint32_t tag_slots;       // block count + extra blocks
  std::uint32_t bypass;
  std::uint32_t index;
};

inline constexpr std::uint32_t stream_unbounded = 0xffffffffu;

struct fe_stream {
  resource_record* record;
  std::uint32_t base;
  std::uint32_t end;  // base + size, or stream_unbounded
  std::uint32_t pos;
  void* loaded;
  std::uint32_t loaded_size;
};

struct section_set {
  fe_stream* streams;
  int count;
};

// The 112-byte head of a section; only offset 76 (the number of a special voice) is read.
inline constexpr std::size_t section_head_size = 112;
inline constexpr std::size_t section_head_voice = 76;

bool resource_desc_valid(const resource_desc* desc);
void resource_desc_init(resource_record* record, const resource_desc* desc);
int resource_read(tfe_env* env, resource_record* record, void* destination, std::uint32_t offset,
                  std::uint32_t size);

void stream_init(fe_stream* stream, resource_record* record, std::uint32_t base, std::uint32_t size);
fe_stream* stream_open_sub(tfe_env* env, resource_record* record, std::uint32_t base, std::uint32_t size);
void stream_free(tfe_env* env, fe_stream* stream);
std::uint8_t stream_read_u8(tfe_env* env, fe_stream* stream);
// Reads the byte at offset 4 of the stream (a rule set's root count).
std::uint8_t stream_read_byte4(tfe_env* env, fe_stream* stream);
std::uint16_t stream_read_u16(tfe_env* env, fe_stream* stream);
std::uint32_t stream_read_u32(tfe_env* env, fe_stream* stream);
int stream_read_bytes(tfe_env* env, fe_stream* stream, void* destination, std::uint32_t n);
int stream_read_u16s(tfe_env* env, fe_stream* stream, std::uint16_t* destination, std::uint32_t count);
int stream_read_u32s(tfe_env* env, fe_stream* stream, std::uint32_t* destination, std::uint32_t count);
void* stream_load_bytes(tfe_env* env, fe_stream* stream, std::uint32_t n);
std::uint16_t* stream_load_u16s(tfe_env* env, fe_stream* stream, std::uint32_t count);
void stream_unload(tfe_env* env, fe_stream* stream);

section_set* section_set_create(tfe_env* env, resource_record* records, int count);
void section_set_free(tfe_env* env, section_set* set);
fe_stream* section_find(tfe_env* env, section_set* set, const fe_id* id);
section_set* section_find_all(tfe_env* env, section_set* set, const fe_id* id);
void resource_read_head(tfe_env* env, fe_stream* stream, unsigned char* head);
bool resource_is_valid(tfe_env* env, fe_stream* first);
