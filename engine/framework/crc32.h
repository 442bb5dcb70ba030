#pragma once
// The engine's CRC: polynomial 0x04C10DB7, most significant bit first, register starting at 0,
// no reflection and no final inversion. Serialised instances and the inner-data container are
// checked with it.
#include <cstddef>
#include <cstdint>

class crc_32 {
 public:
  static constexpr std::uint32_t k_polynomial = 0x04C10DB7u;

  crc_32();
  virtual ~crc_32() = default;
  // CRC of len bytes. Polynomial 0 uses the built-in table; any other rebuilds this object's
  // table for it first (so an object is not shared between threads then).
  virtual std::uint32_t calc(const void* data, std::size_t len, std::uint32_t polynomial = 0);
  virtual void build_table(std::uint32_t polynomial);

 private:
  std::uint32_t table_[256];
};
