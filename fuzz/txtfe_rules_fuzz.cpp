// The paper-text front end's rule engine on rule sections from the input: a u16 section length,
// that many bytes of the section {81221afa-…} and the rest a GBK text, read unit by unit as
// Chinese through the text processor into recording processors. Damaged nodes, strings and
// programs (offsets past the section, loops, literals past the program) must end in a result of
// the front end's table, never in a read outside the section or a run that does not end.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/txtfe/rules.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size < 2 || size > 8192) return 0;
  const std::size_t length = data[0] | data[1] << 8;
  if (length > size - 2) return 0;
  const std::vector<std::uint8_t> rules(data + 2, data + 2 + length);
  const std::string text(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);
  txtfe_testutil::recording_world world(
      txtfe_testutil::front_resource_bytes(true, {txtfe_testutil::section{fe_rule_section_ids[0], rules}}), true);
  if (world.created != fe_ok) {
    // Only a head that cannot be read keeps the front end from setting up.
    if (world.created != fe_err_aborted || length >= 5) __builtin_trap();
    return 0;
  }
  if (fe_set_codepage(1, world.instance, 0x2003) != fe_ok) __builtin_trap();
  const std::vector<std::uint16_t> results = world.run_units(text, 0, static_cast<int>(text.size()) + 2);
  if (results.empty()) __builtin_trap();
  // A unit's result is its flags (text skipped, cut, too heavy), the end or a failed run.
  constexpr std::uint16_t flags = fe_unit_skipped | fe_unit_cut | 0x21 | 0x08 | 0x10;
  for (std::uint16_t r : results)
    if (r != fe_no_more_units && r != fe_err_process && (r & ~flags) != 0) __builtin_trap();
  // Every unit consumes input, so the text ends within a unit per byte.
  if (results.back() != fe_no_more_units && results.back() != fe_err_process && (results.back() & 0xFF) == 0)
    __builtin_trap();
  if (world.instance->text_cursor > text.size()) __builtin_trap();
  return 0;
}
