/*
 * Converts bytes to base64 text and back, three bytes to four characters at a time, through a
 * 24-bit group held in an unsigned. Encode and Decode keep no state, and both can be called
 * without a buffer first to learn how much room the output needs. Decode trims the ends of the
 * text before it looks at whole groups.
 */
#include "client/core/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character, the inverse of kAlphabet; -1 also for "=", which Decode must
// therefore test first.
int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsTrailingBlank(unsigned char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r' || c == '-'; }

}  // namespace

int CBase64::Encode(const unsigned char* data, int count, char* out) {
  if (data == nullptr || count < 0) return -1;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  int length = (count + 2) / 3 * 4;
  if (out == nullptr) return length;
  int o = 0;
  int i = 0;
  for (; i + 2 < count; i += 3) {
    unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  int rest = count - i;
  if (rest > 0) {
    // The missing low bytes stay zero. "Ma" gives 0x4D6100, whose first three 6-bit values 19, 22
    // and 4 write "TWE", then "=".
    unsigned v = data[i] << 16;
    if (rest == 2) v |= data[i + 1] << 8;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = '=';
  }
  out[o] = 0;
  return length;
}

int CBase64::Decode(const char* text, int length, unsigned char* out) {
  if (text == nullptr || length < 0) return -1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int begin = 0;
  while (begin < length && (bytes[begin] == '\t' || bytes[begin] == ' ')) ++begin;
  if (begin < length && bytes[begin] >= 0x80) return -2;
  int end = length;
  // Trimming stops below four characters, so a short remainder keeps its blanks and fails the
  // length test below.
  while (end - begin >= 4) {
    unsigned char c = bytes[end - 1];
    if (c >= 0x80) return -2;
    if (!IsTrailingBlank(c)) break;
    --end;
  }
  int n = end - begin;
  if (n % 4 != 0) return -2;
  // An upper bound: "TQ==" measures 3 but decodes to 1 byte. Characters inside the text are not
  // checked here.
  if (out == nullptr) return n / 4 * 3;
  int o = 0;
  for (int i = begin; i < end; i += 4) {
    int v[4] = {0, 0, 0, 0};
    int used = 0;
    for (; used < 4; ++used) {
      unsigned char c = bytes[i + used];
      if (c >= 0x80) return -2;
      if (c == '=') break;
      v[used] = Value(c);
      if (v[used] < 0) return -2;
    }
    // Places after a "=" are still zero, so a short group shifts like a full one.
    unsigned bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    if (used == 4) {
      out[o++] = static_cast<unsigned char>(bits >> 16);
      out[o++] = static_cast<unsigned char>(bits >> 8);
      out[o++] = static_cast<unsigned char>(bits);
      continue;
    }
    // A "=" ends the group and the decoding.
    if (used == 3) {
      out[o++] = static_cast<unsigned char>(bits >> 16);
      out[o++] = static_cast<unsigned char>(bits >> 8);
    } else if (used == 2) {
      out[o++] = static_cast<unsigned char>(bits >> 16);
    } else {
      // One character carries only 6 bits, too few for a byte. Bytes of earlier groups are already
      // in the buffer when an error is returned.
      return -2;
    }
    break;
  }
  return o;
}
