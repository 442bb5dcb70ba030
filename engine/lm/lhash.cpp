#include "engine/lm/lhash.h"

namespace ngramkit {

std::uint32_t roundSize(std::uint32_t n) {
  if (n < 8) return n;
  // The load limit is the single-precision 0.8, taken as a double.
  const double wanted = (static_cast<double>(n) + 1.0) / static_cast<double>(0.8f);
  return wanted >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wanted);
}

void LHashHeader::set(unsigned maxBits, std::uint32_t count) {
  if (count > kMaxMapEntries) throw std::length_error("LHash: more than 134217727 entries");
  word = (maxBits & 0x1Fu) | (count << 5);
}

}  // namespace ngramkit
