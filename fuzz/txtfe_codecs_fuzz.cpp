// The paper-text front end's input codecs: the input is one text read through each of the seven
// code pages in turn (small blocks, so sequences split across them), with code-page changes in the
// middle, over conversion tables of a small resource; every run is also re-encoded as a unit's
// text of the current code page.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/txtfe/codecs.h"

namespace {

// Feeds one input through seven codecs that share a single reader, so each round has to select its
// code page and rewind before it reads. The reader hands out at most a few bytes at a time, and
// the conversion tables come from a resource built in memory once per process. Each run of
// characters read is checked against its buffer, then passed on as a unit's text with its own,
// often smaller, capacity.
struct codecs_fuzz_source {
  txtfe::fe_input input;
  std::uint32_t block;
};

// The cast works only because input is the first member of codecs_fuzz_source. The position is
// left alone here; with block 3 and 8 bytes of input, position 6 yields the last 2 bytes and
// position 8 yields 0.
std::uint32_t codecs_fuzz_block(txtfe::fe_input* input, const std::uint8_t** bytes) {
  auto* self = reinterpret_cast<codecs_fuzz_source*>(input);
  *bytes = input->text + input->position;
  std::uint32_t left = input->length - input->position;
  return left < self->block ? left : self->block;
}

const txtfe::fe_input_ops codecs_fuzz_ops = {nullptr, txtfe::fe_buffer_input_ops.position,
                                             txtfe::fe_buffer_input_ops.set_position, codecs_fuzz_block,
                                             txtfe::fe_buffer_input_ops.consume};

// Appends the low byte first: 0x4E00 becomes 00 4E 00 00.
void codecs_fuzz_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A resource with a dense range table, GBK- and Big5-to-Unicode sections and four-byte ranges.
std::vector<std::uint8_t> codecs_fuzz_resource() {
  using txtfe::fe_id;
  std::vector<std::pair<fe_id, std::vector<std::uint8_t>>> sections;
  std::vector<std::uint8_t> dense;
  for (std::uint32_t v : {0u, 1u, 0x4E00u, 4u}) codecs_fuzz_u32(dense, v);
  dense.insert(dense.end(), {0xD2, 0xBB, 0xB6, 0xA1, 0xC6, 0xDF, 0xCD, 0xF2});
  sections.push_back({txtfe::fe_range_table_ids[0], dense});
  std::vector<std::uint8_t> map(382 * 126, 0);
  // Low bytes stay 0 and i is even, so every fifth pair (i = 0, 10, 20) gets 0x4E + 0xB1 = 0xFF as
  // its second byte and the others get 0x4E.
  for (std::size_t i = 0; i + 1 < map.size(); i += 2) map[i + 1] = static_cast<std::uint8_t>(0x4E + (i % 5 == 0 ? 0xB1 : 0));
  sections.push_back({txtfe::fe_gbk_to_unicode_id, map});
  sections.push_back({txtfe::fe_big5_to_unicode_id, map});
  std::vector<std::uint8_t> ranges;
  for (std::uint32_t v : {2u, 0u, 1000u, 0x80u, 0u}) codecs_fuzz_u32(ranges, v);
  sections.push_back({txtfe::fe_gb18030_ranges_id, ranges});
  std::vector<std::uint8_t> extra;
  for (std::uint32_t v : {1u, 0x4E01u}) codecs_fuzz_u32(extra, v);
  extra.insert(extra.end(), {0x81, 0x40});
  sections.push_back({txtfe::fe_big5_extra_id, extra});

  std::vector<std::uint8_t> b = {'I', 's', 'R', 'e', 's', 'V', '6', 0};
  // Holds the place of the total size, which is known only once every section has been appended.
  codecs_fuzz_u32(b, 0);
  codecs_fuzz_u32(b, static_cast<std::uint32_t>(sections.size()));
  // Offsets count from the start of the file. Five sections put the first at 16 + 24 * 5 = 136; it
  // is 24 bytes long, so the second starts at 160. The bodies must be appended in the same order
  // as these entries.
  std::uint32_t at = 16 + 24 * static_cast<std::uint32_t>(sections.size());
  for (const auto& s : sections) {
    const std::uint8_t* id = reinterpret_cast<const std::uint8_t*>(&s.first);
    b.insert(b.end(), id, id + 16);
    codecs_fuzz_u32(b, at);
    codecs_fuzz_u32(b, static_cast<std::uint32_t>(s.second.size()));
    at += static_cast<std::uint32_t>(s.second.size());
  }
  for (const auto& s : sections) b.insert(b.end(), s.second.begin(), s.second.end());
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<std::uint8_t>(b.size() >> (8 * i));
  return b;
}

int codecs_fuzz_read(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(user);
  // Testing offset first keeps the subtraction from wrapping, whereas offset + size could wrap in
  // 32 bits. A range that does not fit copies nothing and returns 0.
  if (offset > bytes->size() || size > bytes->size() - offset) return 0;
  std::memcpy(destination, bytes->data() + offset, size);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size > 65535) return 0;
  static std::vector<std::uint8_t> file = codecs_fuzz_resource();
  std::vector<std::uint64_t> work(65536 / 8);
  fe_context* context = nullptr;
  if (!fe_heap_init(work.data(), work.size() * 8, &context)) return 0;
  fe_res_desc desc{};
  desc.user = &file;
  desc.read = codecs_fuzz_read;
  fe_resource resource{};
  fe_open_resource(&resource, &desc);
  fe_stream_set* set = fe_stream_set_open(1, context, &resource);
  fe_listener* listeners = nullptr;
  fe_conv_tables tables{};
  if (set == nullptr || !fe_conv_tables_create(context, &tables, set, &listeners)) return 0;
  // A block of 3 bytes cannot hold a four-byte sequence, so a codec has to join it from two
  // blocks.
  codecs_fuzz_source source{{&codecs_fuzz_ops, data, static_cast<std::uint32_t>(size), 0}, 3};
  fe_input* in = &source.input;
  fe_codec_entry entries[7] = {{936, fe_codec_gbk(context, set, &tables, in)},
                               {950, fe_codec_big5(context, set, &tables, in)},
                               {437, fe_codec_ascii(context, in)},
                               {23456, fe_codec_phonetic(context, in)},
                               {65001, fe_codec_utf8(context, &tables, in)},
                               {1200, fe_codec_utf16(context, &tables, in, false)},
                               {1201, fe_codec_utf16(context, &tables, in, true)}};
  for (const auto& e : entries)
    if (e.codec == nullptr) return 0;
  fe_cp_selector* selector = fe_cp_selector_create(context, entries, 7);
  if (selector == nullptr) return 0;
  const std::uint8_t tw = size > 0 ? data[0] : 0;
  fe_notify(&listeners, tw & 1, context, "unused");  // an unknown name changes nothing
  for (int first = 0; first < 7; ++first) {
    fe_cp_select(context, selector, entries[first].code_page);
    fe_cp_rewind(context, selector);
    // Reading normally stops at class 0; the limit ends the round even if reads stop making
    // progress.
    for (int guard = 0; guard < 70000; ++guard) {
      std::uint8_t out[64];
      // Offers 2 to 63 bytes, less than the buffer holds; after the read, room is the length used
      // for the copy below.
      std::uint32_t room = 2 + static_cast<std::uint32_t>(guard % 62);
      const std::uint32_t before = fe_cp_position(context, selector);
      const std::uint8_t cls = fe_cp_read(context, selector, out, &room);
      if (room > 64) __builtin_trap();
      if (cls == 0) break;
      // The run as a unit's text in the current code page stays within its buffer.
      std::uint8_t unit[64];
      std::memcpy(unit, out, room);
      // The capacity runs from 2 to 64 on a cycle one longer than that of room, so the two drift
      // apart: at guard 63 the room offered is 3 but the capacity is 2. The text may therefore
      // arrive longer than its capacity and must come back within it.
      txtfe::fe_unit_text t{unit, static_cast<std::uint16_t>(room), static_cast<std::uint16_t>(2 + guard % 63), data,
                            static_cast<std::uint16_t>(size < 80 ? size : 80)};
      fe_cp_unit_text(context, selector, &t);
      if (t.length > t.capacity) __builtin_trap();
      // As guard % 7 is 3 here, the index is always (first + 3) % 7: a round that starts at entry
      // 5 moves to entry 1 and stays there.
      if (guard % 7 == 3) fe_cp_select(context, selector, entries[(first + guard) % 7].code_page);
      // A read may leave the position where it was but not move it back; passes that have just
      // changed the code page are exempt.
      if (fe_cp_position(context, selector) < before && guard % 7 != 3) __builtin_trap();
    }
  }
  return 0;
}
