/*
 * Encodes counts for binary files, decodes them again, and parses a decimal count from text.
 * Writer and reader agree through the top bits of the first byte, which tell the reader how many
 * more bytes to fetch. The 32-bit reader goes through the 64-bit one and narrows its result.
 */
#include "engine/lm/counts.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "engine/lm/file.h"

namespace ngramkit {

unsigned writeBinaryCount(std::FILE* stream, std::uint64_t count, unsigned minBytes) {
  // A count below 0x8000 leaves the top bit clear, which marks the short form: 300 is written as
  // 01 2C.
  if (minBytes <= 2 && count < 0x8000u) {
    const unsigned char b[2] = {static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
    std::fwrite(b, 1, 2, stream);
    return 2;
  }
  // The mark 1 0 in the top two bits leaves 30 bits for the value: 40000 becomes 80 00 9C 40.
  if (minBytes <= 4 && count < 0x40000000u) {
    writeBigEndian(stream, static_cast<std::uint32_t>(count) | 0x80000000u);
    return 4;
  }
  if (count < (std::uint64_t{1} << 62)) {
    writeBigEndian(stream, static_cast<std::uint32_t>(count >> 32) | 0xC0000000u);
    writeBigEndian(stream, static_cast<std::uint32_t>(count));
    return 8;
  }
  std::cerr << "writeBinaryCount: count " << count << " is too large\n";
  return 0;
}

unsigned readBinaryCount(std::FILE* stream, std::uint64_t& count) {
  // Counts are read a few bytes at a time, millions of them for a large model: without the
  // stream's lock each time.
  unsigned char b[8];
  if (fread_unlocked(b, 1, 2, stream) != 2) return 0;
  if (!(b[0] & 0x80u)) {
    count = (std::uint64_t{b[0]} << 8) | b[1];
    return 2;
  }
  if (fread_unlocked(b + 2, 1, 2, stream) != 2) {
    std::cerr << "readBinaryCount: incomplete long count\n";
    return 0;
  }
  const std::uint32_t word = ((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                              (std::uint32_t{b[2]} << 8) | b[3]) & 0x7FFFFFFFu;
  if (!(word & 0x40000000u)) {
    count = word;
    return 4;
  }
  if (fread_unlocked(b + 4, 1, 4, stream) != 4) {
    std::cerr << "readBinaryCount: incomplete long long count\n";
    return 0;
  }
  const std::uint32_t low = (std::uint32_t{b[4]} << 24) | (std::uint32_t{b[5]} << 16) | (std::uint32_t{b[6]} << 8) | b[7];
  count = (std::uint64_t{word & 0x3FFFFFFFu} << 32) | low;
  return 8;
}

unsigned readBinaryCount(std::FILE* stream, std::uint32_t& count) {
  std::uint64_t wide = 0;
  const unsigned n = readBinaryCount(stream, wide);
  // After a failed read the caller's count keeps its old value.
  if (n) count = static_cast<std::uint32_t>(wide);
  return n;
}

bool parseUnsignedCount(const char* text, std::uint32_t& count) {
  // strtoull would skip leading spaces and accept a sign, so the first character must already be a
  // digit; this also rejects an empty text.
  if (text[0] < '0' || text[0] > '9') return false;
  char* stop = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &stop, 10);
  if (*stop != '\0' || errno == ERANGE || value > 0xFFFFFFFFull) return false;
  count = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace ngramkit
