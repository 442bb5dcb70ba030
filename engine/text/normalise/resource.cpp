#include "engine/text/normalise/resource.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"

namespace {

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::uint32_t log2_of(std::uint32_t v) {
  std::uint32_t s = 0;
  while ((1u << s) < v) ++s;
  return s;
}

int read_direct(resource_record* record, void* destination, std::uint32_t offset, std::uint32_t size) {
  return record->read(record->user, destination, offset, size) != 0 ? 1 : 0;
}

int read_cached(resource_record* record, void* destination, std::uint32_t offset, std::uint32_t size) {
  const std::uint32_t s = record->block_shift;
  const std::uint32_t B = record->block_size;
  const std::uint64_t k = ((offset & record->offset_mask) + static_cast<std::uint64_t>(size) + B - 1) >> s;
  const std::uint32_t e = (offset >> s) & record->slot_mask;
  const std::int32_t t = static_cast<std::int32_t>(offset >> record->page_shift);
  if (k + e > record->tag_slots) return read_direct(record, destination, offset, size);
  bool hit = true;
  for (std::uint32_t i = 0; i < k; ++i)
    if (record->cache_tags[e + i] != t) hit = false;
  if (!hit) {
    const std::uint64_t file_offset = (static_cast<std::uint64_t>(e) << s) +
                                      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(t)) << record->page_shift);
    // A whole block running past the end of the file may be refused by the callback: the bytes
    // asked for are then read directly, and only that read can fail.
    unsigned char* blocks = record->cache_blocks + (static_cast<std::size_t>(e) << s);
    if (file_offset > 0xffffffffu ||
        record->read(record->user, blocks, static_cast<std::uint32_t>(file_offset), static_cast<std::uint32_t>(k << s)) == 0) {
      for (std::uint32_t i = 0; i < k; ++i) record->cache_tags[e + i] = -1;
      return read_direct(record, destination, offset, size);
    }
    for (std::uint32_t i = 0; i < k; ++i) record->cache_tags[e + i] = t;
  }
  std::memcpy(destination, record->cache_blocks + (static_cast<std::size_t>(e) << s) + (offset & record->offset_mask), size);
  return 1;
}

fe_id read_id(tfe_env* env, fe_stream* st) {
  fe_id id{};
  id.d1 = stream_read_u32(env, st);
  id.d2 = stream_read_u16(env, st);
  id.d3 = stream_read_u16(env, st);
  stream_read_bytes(env, st, id.d4, 8);
  return id;
}

// The special voice and the section inside it whose head carries the voice's number.
constexpr fe_id special_voice_id{0x07589bb0, 0x456e, 0x4a2a, {0x96, 0x5d, 0x62, 0x7b, 0xc8, 0x31, 0xf8, 0x40}};
constexpr fe_id voice_head_id{0xb6dd9b54, 0xbe8d, 0x4070, {0xbc, 0xad, 0x9b, 0x10, 0x78, 0xc4, 0xe0, 0xfb}};

// True when the special voice at (record, base, size) is the one the instance asks for.
bool special_voice_matches(tfe_env* env, resource_record* record, std::uint32_t base, std::uint32_t size) {
  std::uint32_t wanted = env->instance != nullptr ? env->instance->special_speaker : 99;
  fe_stream voice{};
  stream_init(&voice, record, base, size);
  section_set one{&voice, 1};
  fe_stream* head_section = section_find(env, &one, &voice_head_id);
  if (head_section == nullptr) return false;
  unsigned char head[section_head_size];
  resource_read_head(env, head_section, head);
  std::uint32_t number;
  std::memcpy(&number, head + section_head_voice, 4);
  stream_free(env, head_section);
  if (env->status == 0) return false;
  return wanted == 99 || number == wanted;
}

}  // namespace

bool id_equal(const fe_id* a, const fe_id* b) { return std::memcmp(a, b, sizeof(fe_id)) == 0; }

bool resource_desc_valid(const resource_desc* desc) {
  if (desc == nullptr || desc->read == nullptr) return false;
  if (desc->cache_tags == nullptr && desc->cache_blocks == nullptr) return true;
  if (desc->cache_tags == nullptr || desc->cache_blocks == nullptr) return false;
  return power_of_two(desc->block_size) && power_of_two(desc->block_count);
}

void resource_desc_init(resource_record* record, const resource_desc* desc) {
  std::uint32_t index = record->index;
  *record = resource_record{};
  record->index = index;
  record->user = desc->user;
  record->read = desc->read;
  unsigned char size_bytes[4];
  if (desc->read(desc->user, size_bytes, 8, 4) != 0) std::memcpy(&record->size, size_bytes, 4);
  record->cache_tags = desc->cache_tags;
  record->cache_blocks = desc->cache_blocks;
  if (desc->cache_tags != nullptr && desc->cache_blocks != nullptr) {
    record->block_shift = log2_of(desc->block_size);
    record->page_shift = record->block_shift + log2_of(desc->block_count);
    record->offset_mask = desc->block_size - 1;
    record->slot_mask = desc->block_count - 1;
    record->block_size = desc->block_size;
    record->tag_slots = desc->block_count + desc->extra_blocks;
    for (std::uint32_t i = 0; i < record->tag_slots; ++i) record->cache_tags[i] = -1;
  }
}

int resource_read(tfe_env* env, resource_record* record, void* destination, std::uint32_t offset, std::uint32_t size) {
  int ok;
  if (record->cache_tags != nullptr && record->cache_blocks != nullptr && record->bypass == 0)
    ok = read_cached(record, destination, offset, size);
  else
    ok = read_direct(record, destination, offset, size);
  env->status = ok;
  return ok;
}

void stream_init(fe_stream* stream, resource_record* record, std::uint32_t base, std::uint32_t size) {
  stream->record = record;
  stream->base = base;
  stream->end = size == 0 ? stream_unbounded : base + size;
  stream->pos = base;
  stream->loaded = nullptr;
  stream->loaded_size = 0;
}

fe_stream* stream_open_sub(tfe_env* env, resource_record* record, std::uint32_t base, std::uint32_t size) {
  auto* s = static_cast<fe_stream*>(pool_alloc(env->pool, sizeof(fe_stream)));
  if (s == nullptr) {
    env->status = 0;
    return nullptr;
  }
  stream_init(s, record, base, size);
  return s;
}

void stream_free(tfe_env* env, fe_stream* stream) {
  if (stream != nullptr) pool_free(env->pool, stream, sizeof(fe_stream));
}

int stream_read_bytes(tfe_env* env, fe_stream* stream, void* destination, std::uint32_t n) {
  if (resource_read(env, stream->record, destination, stream->pos, n) == 0) return 0;
  stream->pos += n;
  return 1;
}

std::uint8_t stream_read_u8(tfe_env* env, fe_stream* stream) {
  unsigned char b[1];
  return stream_read_bytes(env, stream, b, 1) != 0 ? b[0] : 0;
}

std::uint16_t stream_read_u16(tfe_env* env, fe_stream* stream) {
  unsigned char b[2];
  if (stream_read_bytes(env, stream, b, 2) == 0) return 0;
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t stream_read_u32(tfe_env* env, fe_stream* stream) {
  unsigned char b[4];
  if (stream_read_bytes(env, stream, b, 4) == 0) return 0;
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

int stream_read_u16s(tfe_env* env, fe_stream* stream, std::uint16_t* destination, std::uint32_t count) {
  return stream_read_bytes(env, stream, destination, count * 2u);
}

int stream_read_u32s(tfe_env* env, fe_stream* stream, std::uint32_t* destination, std::uint32_t count) {
  return stream_read_bytes(env, stream, destination, count * 4u);
}

void* stream_load_bytes(tfe_env* env, fe_stream* stream, std::uint32_t n) {
  void* copy = pool_alloc_temp(env->pool, n);
  if (copy == nullptr) {
    env->status = 0;
    return nullptr;
  }
  if (stream_read_bytes(env, stream, copy, n) == 0) {
    pool_free_temp(env->pool, copy, n);
    return nullptr;
  }
  stream->loaded = copy;
  stream->loaded_size = n;
  return copy;
}

std::uint16_t* stream_load_u16s(tfe_env* env, fe_stream* stream, std::uint32_t count) {
  return static_cast<std::uint16_t*>(stream_load_bytes(env, stream, count * 2u));
}

void stream_unload(tfe_env* env, fe_stream* stream) {
  if (stream->loaded != nullptr) {
    pool_free_temp(env->pool, stream->loaded, stream->loaded_size);
    stream->loaded = nullptr;
    stream->loaded_size = 0;
  } else {
    stream->record->bypass = 0;
  }
}

section_set* section_set_create(tfe_env* env, resource_record* records, int count) {
  std::size_t bytes = pool_round(sizeof(section_set)) + sizeof(fe_stream) * static_cast<std::size_t>(count);
  auto* mem = static_cast<unsigned char*>(pool_alloc(env->pool, bytes));
  if (mem == nullptr) {
    env->status = 0;
    return nullptr;
  }
  auto* set = reinterpret_cast<section_set*>(mem);
  set->streams = reinterpret_cast<fe_stream*>(mem + pool_round(sizeof(section_set)));
  set->count = count;
  for (int i = 0; i < count; ++i) stream_init(&set->streams[i], &records[i], 0, records[i].size);
  return set;
}

void section_set_free(tfe_env* env, section_set* set) {
  if (set == nullptr) return;
  pool_free(env->pool, set, pool_round(sizeof(section_set)) + sizeof(fe_stream) * static_cast<std::size_t>(set->count));
}

fe_stream* section_find(tfe_env* env, section_set* set, const fe_id* id) {
  for (int i = 0; i < set->count; ++i) {
    fe_stream* st = &set->streams[i];
    std::uint32_t saved = st->pos;
    st->pos = st->base + 12;
    std::uint32_t n = stream_read_u32(env, st);
    if (env->status == 0) {
      st->pos = saved;
      return nullptr;
    }
    for (std::uint32_t j = 0; j < n; ++j) {
      fe_id entry = read_id(env, st);
      std::uint32_t offset = stream_read_u32(env, st);
      std::uint32_t size = stream_read_u32(env, st);
      if (env->status == 0) {
        st->pos = saved;
        return nullptr;
      }
      if (id_equal(&entry, id)) {
        st->pos = saved;
        return stream_open_sub(env, st->record, st->base + offset, size);
      }
    }
    st->pos = saved;
  }
  return nullptr;
}

section_set* section_find_all(tfe_env* env, section_set* set, const fe_id* id) {
  const int capacity = set->count;
  const std::size_t words = sizeof(fe_word) * static_cast<std::size_t>(capacity);
  auto* found_records = static_cast<resource_record**>(pool_alloc_temp(env->pool, words));
  auto* found_bases = static_cast<std::uint32_t*>(pool_alloc_temp(env->pool, words));
  auto* found_sizes = static_cast<std::uint32_t*>(pool_alloc_temp(env->pool, words));
  if (found_sizes == nullptr) {
    if (found_bases != nullptr) pool_free_temp(env->pool, found_bases, words);
    if (found_records != nullptr) pool_free_temp(env->pool, found_records, words);
    env->status = 0;
    return nullptr;
  }
  const bool special = id_equal(id, &special_voice_id);
  int found = 0;
  bool done = false;
  for (int i = 0; i < set->count && !done && env->status != 0; ++i) {
    fe_stream* st = &set->streams[i];
    std::uint32_t saved = st->pos;
    st->pos = st->base + 12;
    std::uint32_t n = stream_read_u32(env, st);
    for (std::uint32_t j = 0; j < n && env->status != 0 && !done; ++j) {
      fe_id entry = read_id(env, st);
      std::uint32_t offset = stream_read_u32(env, st);
      std::uint32_t size = stream_read_u32(env, st);
      if (env->status == 0 || !id_equal(&entry, id)) continue;
      std::uint32_t base = st->base + offset;
      if (special) {
        std::uint32_t here = st->pos;
        bool keep = special_voice_matches(env, st->record, base, size);
        st->pos = here;
        if (!keep) continue;
        done = true;
      }
      // The arrays hold one entry per stream of the set; further matches are not kept.
      if (found < capacity) {
        found_records[found] = st->record;
        found_bases[found] = base;
        found_sizes[found] = size;
        ++found;
      }
    }
    st->pos = saved;
  }
  section_set* result = nullptr;
  if (env->status != 0 && found > 0) {
    std::size_t bytes = pool_round(sizeof(section_set)) + sizeof(fe_stream) * static_cast<std::size_t>(found);
    auto* mem = static_cast<unsigned char*>(pool_alloc(env->pool, bytes));
    if (mem == nullptr) {
      env->status = 0;
    } else {
      result = reinterpret_cast<section_set*>(mem);
      result->streams = reinterpret_cast<fe_stream*>(mem + pool_round(sizeof(section_set)));
      result->count = found;
      for (int k = 0; k < found; ++k) stream_init(&result->streams[k], found_records[k], found_bases[k], found_sizes[k]);
    }
  }
  pool_free_temp(env->pool, found_sizes, words);
  pool_free_temp(env->pool, found_bases, words);
  pool_free_temp(env->pool, found_records, words);
  return result;
}

void resource_read_head(tfe_env* env, fe_stream* stream, unsigned char* head) {
  std::memset(head, 0, section_head_size);
  unsigned char tag[4];
  if (stream_read_bytes(env, stream, tag, 4) == 0) return;
  stream->pos = stream->base;
  if (std::memcmp(tag, "IsRe", 4) == 0) {
    stream_read_bytes(env, stream, head, section_head_size);
  } else {
    std::uint32_t v = stream_read_u32(env, stream);
    std::memcpy(head + section_head_voice, &v, 4);
  }
}

bool resource_is_valid(tfe_env* env, fe_stream* first) {
  unsigned char tag[2];
  std::uint32_t saved = first->pos;
  first->pos = first->base;
  bool ok = stream_read_bytes(env, first, tag, 2) != 0 && tag[0] == 'I' && tag[1] == 's';
  first->pos = saved;
  return ok;
}
