#pragma once
// The byte-string helpers of the toolkit: counted strings without a terminating zero. They are
// the engine's byte helpers (engine/framework/bytes.h) under the toolkit's names; there is one
// implementation.
#include "engine/framework/bytes.h"

namespace ngramkit {

// A signed decimal after leading bytes 0-32; "-" may be followed by more such bytes; "+" is not a
// sign and stops the number. Wraps at 32 bits; no digits give 0.
inline int parseDecimal(const char* text, int length) { return dec_to_int(text, length); }

// The first occurrence of the pattern in the text (Knuth-Morris-Pratt), or null; an empty pattern
// is found at the start.
inline const char* findBytes(const char* text, int textLength, const char* pattern, int patternLength) {
  return bytes_search(text, textLength, pattern, patternLength);
}

// 1, 0 or -1 by unsigned bytes over the shorter length, then the longer string is greater.
inline int compareBytes(const char* a, int aLength, const char* b, int bLength) {
  return bytes_compare(a, aLength, b, bLength);
}

}  // namespace ngramkit
