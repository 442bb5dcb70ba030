#pragma once
// Resource files for the paper-text front end's tests: sections behind a directory, in memory,
// read by a strict reader that logs every call.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe_testutil {

using txtfe::fe_id;

struct section {
  fe_id id;
  std::vector<std::uint8_t> bytes;
  std::uint32_t size_override = 0;  // a directory size other than the bytes' (0: the bytes')
};

inline void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A resource with the given sections behind its directory, padded to at least min_size bytes.
inline std::vector<std::uint8_t> resource_bytes(const std::vector<section>& sections, const char* tag = "IsResV6",
                                         std::size_t min_size = 0) {
  std::size_t at = 16 + 24 * sections.size();
  std::vector<std::uint8_t> b(at, 0);
  std::memcpy(b.data(), tag, 7);
  put_u32(b, 12, static_cast<std::uint32_t>(sections.size()));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const section& s = sections[i];
    std::uint8_t* e = b.data() + 16 + 24 * i;
    std::memcpy(e, &s.id.d1, 4);
    std::memcpy(e + 4, &s.id.d2, 2);
    std::memcpy(e + 6, &s.id.d3, 2);
    std::memcpy(e + 8, s.id.d4, 8);
    std::uint32_t offset = static_cast<std::uint32_t>(b.size());
    std::memcpy(e + 16, &offset, 4);
    std::uint32_t size = s.size_override != 0 ? s.size_override : static_cast<std::uint32_t>(s.bytes.size());
    std::memcpy(e + 20, &size, 4);
    b.insert(b.end(), s.bytes.begin(), s.bytes.end());
  }
  if (b.size() < min_size) {
    std::size_t old = b.size();
    b.resize(min_size);
    for (std::size_t i = old; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  put_u32(b, 8, static_cast<std::uint32_t>(b.size()));
  return b;
}

struct file {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
  bool fail = false;
};

// A strict reader: nothing past the end.
inline int strict_read(void* user, void* destination, std::uint32_t offset, std::uint32_t length) {
  auto* f = static_cast<file*>(user);
  f->reads.push_back({offset, length});
  if (f->fail || offset > f->bytes.size() || length > f->bytes.size() - offset) return 0;
  std::memcpy(destination, f->bytes.data() + offset, length);
  return 1;
}

// A work area, its context and one resource over the bytes, with a cache when block_size is
// non-zero.
struct resource_world {
  file f;
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(8192);
  txtfe::fe_context* context = nullptr;
  std::vector<std::uint8_t> tags;
  std::vector<unsigned char> blocks;
  txtfe::fe_resource resource{};

  resource_world(std::vector<std::uint8_t> bytes, std::uint32_t block_size, std::uint32_t block_count, std::uint32_t extra) {
    f.bytes = std::move(bytes);
    txtfe::fe_heap_init(work.data(), work.size() * 8, &context);
    txtfe::fe_res_desc d{};
    d.user = &f;
    d.read = strict_read;
    if (block_size != 0) {
      tags.resize(block_count + extra);
      blocks.resize(static_cast<std::size_t>(block_count + extra) * block_size);
      d.cache_tags = tags.data();
      d.cache_blocks = blocks.data();
      d.block_size = block_size;
      d.block_count = block_count;
      d.extra_blocks = extra;
    }
    txtfe::fe_open_resource(&resource, &d);
    f.reads.clear();
  }
};

}  // namespace txtfe_testutil
