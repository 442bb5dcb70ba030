// The paper-text front end over the shipped resource file: the input's first byte picks the code
// page (GBK, UTF-8, UTF-16 in either order, Big5), the language (English, or automatic), text
// marks and the output code page (bit 4: Big5, whose units take the traditional-character table);
// the rest is a text put in with fe_put_text and read unit by unit with fe_get_unit. Every
// unit must stay within its record (counts inside their arrays), every result must be one of the
// front end's table, and the text must end.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/text/txtfe/instance.h"

namespace {

struct text_world {
  std::vector<std::uint8_t> file;
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  txtfe::fe_instance* instance = nullptr;
  static int read(void* user, void* destination, std::uint32_t offset, std::uint32_t length) {
    const auto* w = static_cast<const text_world*>(user);
    if (offset > w->file.size() || length > w->file.size() - offset) return 0;
    for (std::uint32_t i = 0; i < length; ++i) static_cast<std::uint8_t*>(destination)[i] = w->file[offset + i];
    return 1;
  }
  text_world() {
    std::ifstream in(TXTFE_RESOURCE, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    txtfe::fe_res_desc desc{};
    desc.user = this;
    desc.read = read;
    if (txtfe::fe_create(&instance, work.data(), 60000, nullptr, &desc, 1) != txtfe::fe_ok) {
      std::fprintf(stderr, "txtfe_text: %s does not set up\n", TXTFE_RESOURCE);
      __builtin_trap();
    }
  }
};

bool text_allowed(std::uint16_t r) {
  constexpr std::uint16_t flags = txtfe::fe_unit_skipped | txtfe::fe_unit_cut | 0x21 | 0x08 | 0x10;
  return r == txtfe::fe_no_more_units || r == txtfe::fe_err_process || (r & ~flags) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size < 1 || size > 4096) return 0;
  static text_world world;
  fe_instance* instance = world.instance;
  const std::uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  fe_set_param(0x0102, instance, flags >> 3 & 1);
  fe_set_codepage((flags & 0x10) != 0 ? 4 : 0, instance, 0x2002);
  if ((flags & 0x40) != 0) fe_set_param(0x0100, instance, 0);
  else fe_set_codepage(2, instance, 0x2003);
  pexa::fe_text_desc desc;
  desc.codepage = static_cast<std::uint16_t>((flags & 7) % 5);
  desc.text = text.data();
  desc.length = static_cast<std::uint16_t>(text.size());
  if (fe_put_text(&desc, instance) != fe_ok) __builtin_trap();
  pexa::fe_unit unit{};
  for (std::size_t guard = 0;; ++guard) {
    if (guard > text.size() + 2) __builtin_trap();  // every unit consumes input
    const std::uint16_t r = fe_get_unit(instance, &unit);
    if (!text_allowed(r)) __builtin_trap();
    if (r == fe_no_more_units || (r & 0xFF) != 0) break;
    // A Big5 unit's text is the caller's saved bytes (characters the internal text drops among
    // them), so it may fill the record; the other units keep to 512 bytes.
    const std::size_t text_room = (flags & 0x10) != 0 ? sizeof unit.output_text : 512;
    if (unit.output_length > text_room || unit.word_count > pexa::fe_unit::k_words ||
        unit.syllable_count > pexa::fe_unit::k_syllables || unit.boundary_count > pexa::fe_unit::k_codes ||
        unit.input_text_length > sizeof unit.input_text)
      __builtin_trap();
  }
  if (instance->context->status == 0) instance->context->status = 1;  // a failed run: the next text starts afresh
  return 0;
}
