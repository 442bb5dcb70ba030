// The paper-text front end's resource file: the version tag and the section directory walked by
// both lookups, through a small block cache and without one, with each found section's bytes
// mapped and loaded as words.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/txtfe/resource.h"

namespace {

// Serves the input as a resource file and walks it twice, first with direct reads and then through
// a cache of 64-byte blocks. Each pass sets up the heap again over the same work area, opens the
// resource and looks up four fixed section ids. Status is set back to 1 before each step, so that
// one failure does not carry over into the next.
struct txtfe_input {
  const std::uint8_t* data;
  std::size_t size;
};

int txtfe_read_input(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* in = static_cast<txtfe_input*>(user);
  // A read past the end is refused whole, with nothing copied; checking offset first keeps the
  // subtraction from wrapping.
  if (offset > in->size || size > in->size - offset) return 0;
  std::memcpy(destination, in->data + offset, size);
  return 1;
}

const txtfe::fe_id txtfe_probes[] = {
    {0xec86dd40, 0x2a7b, 0x4db9, {0x92, 0x8b, 0x09, 0xc7, 0x81, 0xe3, 0x02, 0xda}},
    {0xbd007d38, 0x3e20, 0x4d8c, {0xbc, 0xfe, 0x9b, 0x12, 0x7f, 0x84, 0x47, 0x17}},
    {0x7f6d6595, 0xf281, 0x43b0, {0x9e, 0xe5, 0x6d, 0xd8, 0x9a, 0x42, 0x05, 0x48}},
    {0x79056e6e, 0xf29d, 0x430c, {0x9e, 0x74, 0x69, 0x97, 0x9a, 0x5b, 0x8e, 0x50}}};

void txtfe_walk(txtfe::fe_context* context, txtfe::fe_stream_set* set) {
  using namespace txtfe;
  context->status = 1;
  fe_check_resource_tag(context, set);
  for (const fe_id& id : txtfe_probes) {
    context->status = 1;
    fe_stream_set* all = fe_find_sections(set, context, &id);
    if (all != nullptr) {
      for (std::uint32_t i = 0; i < all->count; ++i) {
        fe_stream* s = &all->streams[i];
        // An unbounded section has no usable length, so 64 bytes are tried; others are capped at
        // 4096.
        std::uint32_t size = s->end == fe_unbounded ? 64 : s->end - s->start;
        if (size > 4096) size = 4096;
        context->status = 1;
        if (fe_map_bytes(size, s, context) != nullptr) fe_unmap(s, context);
        context->status = 1;
        // The word load starts again from the section's first byte; size / 4 drops a partial word,
        // so 10 bytes give 2 words.
        s->cursor = s->start;
        if (fe_load_u32s(s, context, size / 4) != nullptr) fe_unmap(s, context);
      }
      fe_stream_set_release(all, context);
    }
    context->status = 1;
    fe_stream* one = fe_find_section(set, context, &id);
    if (one != nullptr) {
      fe_read_u32(one, context);
      fe_stream_release(one, context);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  txtfe_input in{data, size};
  std::vector<std::uint64_t> work(65536 / 8);
  // One tag byte and one 64-byte block for each of the 4 + 8 cache blocks; these sizes must agree
  // with block_count, extra_blocks and block_size below.
  std::vector<std::uint8_t> tags(4 + 8);
  std::vector<unsigned char> blocks((4 + 8) * 64);
  for (int cached = 0; cached < 2; ++cached) {
    fe_context* context = nullptr;
    if (!fe_heap_init(work.data(), work.size() * 8, &context)) return 0;
    fe_res_desc desc{};
    desc.user = &in;
    desc.read = txtfe_read_input;
    if (cached != 0) {
      desc.cache_tags = tags.data();
      desc.cache_blocks = blocks.data();
      desc.block_size = 64;
      desc.block_count = 4;
      desc.extra_blocks = 8;
    }
    fe_resource resource{};
    fe_open_resource(&resource, &desc);
    if (resource.size == 0) return 0;
    fe_stream_set* set = fe_stream_set_open(1, context, &resource);
    if (set != nullptr) txtfe_walk(context, set);
  }
  return 0;
}
