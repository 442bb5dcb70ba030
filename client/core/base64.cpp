#include "client/core/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int CBase64::Encode(const unsigned char* data, int count, char* out) {
  if ((data == nullptr && count > 0) || count < 0 || out == nullptr) return -1;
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
    unsigned v = data[i] << 16;
    if (rest == 2) v |= data[i + 1] << 8;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = '=';
  }
  out[o] = 0;
  return o;
}

int CBase64::Decode(const char* text, int length, unsigned char* out) {
  if (text == nullptr || length < 0 || length % 4 != 0 || out == nullptr) return -1;
  int o = 0;
  for (int i = 0; i < length; i += 4) {
    int v[4];
    int fill = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=') {
        // Fill only in the last group, only in its last two places, and only at the end.
        if (i + 4 != length || k < 2) return -1;
        v[k] = 0;
        ++fill;
      } else {
        if (fill > 0) return -1;
        v[k] = Value(c);
        if (v[k] < 0) return -1;
      }
    }
    unsigned bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out[o++] = static_cast<unsigned char>(bits >> 16);
    if (fill < 2) out[o++] = static_cast<unsigned char>(bits >> 8);
    if (fill < 1) out[o++] = static_cast<unsigned char>(bits);
  }
  return o;
}
