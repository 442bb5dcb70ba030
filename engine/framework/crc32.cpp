/*
 * Computes a CRC one byte at a time from a 256-entry table, either the shared compile-time one or
 * the object's own, refilled for the polynomial given.
 */
#include "engine/framework/crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> make_table(std::uint32_t poly) {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    // For i = 1 seven shifts bring the bit to the top, and the eighth drops it and leaves exactly
    // poly.
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ poly : (r << 1);
    t[i] = r;
  }
  return t;
}

constexpr std::array<std::uint32_t, 256> k_builtin = make_table(crc_32::k_polynomial);

}  // namespace

crc_32::crc_32() {
  for (int i = 0; i < 256; ++i) table_[i] = k_builtin[i];
}

void crc_32::build_table(std::uint32_t polynomial) {
  auto t = make_table(polynomial);
  for (int i = 0; i < 256; ++i) table_[i] = t[i];
}

std::uint32_t crc_32::calc(const void* data, std::size_t len, std::uint32_t polynomial) {
  const std::uint32_t* table = k_builtin.data();
  if (polynomial != 0) {
    build_table(polynomial);
    table = table_;
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::uint32_t r = 0;
  // A null data pointer skips the loop, so the result is 0 whatever len says.
  for (std::size_t i = 0; p && i < len; ++i) r = (r << 8) ^ table[((r >> 24) ^ p[i]) & 0xFF];
  return r;
}
