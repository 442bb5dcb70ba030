/*
 * Registers the five keys of a resource entry with their ranges and converts accepted numbers to
 * int.
 */
#include "engine/res/res_cfg_keys.h"

#include <cstdint>

namespace sres {

namespace {

// A 32-bit value, signed or unsigned.
constexpr double k_low = -2147483648.0;
// The upper end is that of an unsigned value, so 4294967295 is accepted and number() turns it into
// -1.
constexpr double k_high = 4294967295.0;

}  // namespace

void res_item_keys::register_keys(cfg_keys k) {
  k.add_optional("file", &file, file, "the resource's file, below the package's folder unless absolute");
  k.add_optional("name", &name, name, "the resource's name");
  k.add_optional("access", &access, access, "whether the resource may be written back (0: read only)")
      .within(k_low, k_high)
      .whole();
  k.add_optional("preload", &preload, preload, "the resource is loaded when its package opens (0: at first use)")
      .within(k_low, k_high)
      .whole();
  k.add_optional("mode", &mode, mode, "the load mode: 0 binary, 1 memory image, 4 head only, 5 text")
      .within(k_low, k_high)
      .whole();
}

// Relies on the range check: the cast keeps the low 32 bits, so 4294967296 would become 0.
int res_item_keys::number(std::int64_t n) { return static_cast<int>(static_cast<std::uint32_t>(n)); }

}  // namespace sres
