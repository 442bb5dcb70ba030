#pragma once
// Standard base64 (RFC 4648 alphabet, "=" fill, no line breaks).

class CBase64 {
 public:
  // Writes the base64 text of `count` bytes (zero-terminated) to `out`, which holds at least
  // ((count + 2) / 3) * 4 + 1 bytes; returns its length, or -1 for missing input or a negative
  // count.
  static int Encode(const unsigned char* data, int count, char* out);
  // Decodes `length` characters into `out` (at least length / 4 * 3 bytes); returns the byte
  // count, or -1 for a character outside the alphabet, a misplaced "=" or a length that is not
  // a multiple of four.
  static int Decode(const char* text, int length, unsigned char* out);
};
