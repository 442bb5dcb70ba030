#pragma once
// Standard base64 (RFC 4648 alphabet, "=" fill, no line breaks written).

class CBase64 {
 public:
  // Writes the base64 text of `count` bytes and a terminating zero to `out` when it is given
  // (it holds at least ((count + 2) / 3) * 4 + 1 bytes). Returns ((count + 2) / 3) * 4 either
  // way (without a buffer it only measures), or -1 for missing input or a negative count.
  static int Encode(const unsigned char* data, int count, char* out);
  // Decodes `length` characters. Leading tabs and blanks are skipped; while at least four
  // characters remain, trailing tabs, blanks, line ends and "-" are dropped. -1 for missing
  // input or a negative length; -2 for a byte of 0x80 or more, a remaining length that is not a
  // multiple of four, a character outside the alphabet, or a "=" after fewer than two
  // characters of its group. Without a buffer: (length / 4) * 3 of the trimmed length.
  // Otherwise the bytes written to `out` (at least that many bytes); a "=" ends the decoding.
  static int Decode(const char* text, int length, unsigned char* out);
};
