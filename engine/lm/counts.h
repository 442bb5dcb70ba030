#pragma once
// The variable-length big-endian count encoding of binary count files and binary models:
//   2 bytes, top bit 0:            counts 0 to 32767;
//   4 bytes, top bits 1 0:         counts up to 2^30 - 1;
//   8 bytes, top bits 1 1:         the first word's other 30 bits high, the second word low:
//                                  counts up to 2^62 - 1.
#include <cstdint>
#include <cstdio>

namespace ngramkit {

// Writes count in the shortest form of at least minBytes bytes: 2, 4 or 8, or 0 (with a message
// on the standard error stream) for a count of 2^62 or more.
unsigned writeBinaryCount(std::FILE* stream, std::uint64_t count, unsigned minBytes = 0);
// Reads one count: 2, 4 or 8 bytes read, or 0 at the clean end of the stream (no message) or for
// a truncated long or long-long count (with a message on the standard error stream).
unsigned readBinaryCount(std::FILE* stream, std::uint64_t& count);
// The same into a 32-bit count, keeping the low 32 bits of the value read.
unsigned readBinaryCount(std::FILE* stream, std::uint32_t& count);

// A count written as text: decimal digits only, within 32 bits.
bool parseUnsignedCount(const char* text, std::uint32_t& count);

}  // namespace ngramkit
