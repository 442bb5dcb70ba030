/*
 * Hashes a byte stream with MD5, in pieces of any size. MD5Init sets the starting state, MD5Update
 * gathers input into a 64-byte block and runs Transform for each full one, and MD5Final pads the
 * tail and writes the digest. The context carries everything between calls, and the bit count also
 * tells how full the block is. A context must go through MD5Init before each new message, since
 * MD5Final leaves the finished state in it.
 */
#include "platform/win/md5.h"

#include <cstring>

namespace {

// Indexed by step, as is kShift, so the order of both tables is part of the algorithm.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The counts in kShift run from 4 to 23; a count of 0 would shift by 32, which is undefined for a
// 32-bit value.
inline std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void Transform(ULONG state[4], const unsigned char block[64]) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte, low byte first, so the result does not depend on the machine's byte
    // order.
    m[i] = static_cast<std::uint32_t>(block[i * 4]) | (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
           (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round walks the 16 words in another order: step 16 reads word 81 % 16 = 1, step 17
      // word 6.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    std::uint32_t tmp = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + m[g], kShift[i]);
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->buf[0] = 0x67452301u;
  ctx->buf[1] = 0xefcdab89u;
  ctx->buf[2] = 0x98badcfeu;
  ctx->buf[3] = 0x10325476u;
}

void MD5Update(MD5_CTX* ctx, const unsigned char* input, unsigned int length) {
  if (input == nullptr || length == 0) return;
  // Taken before the count grows: after 70 bytes i[0] is 560, and 70 & 63 gives 6 bytes waiting.
  std::size_t have = (ctx->i[0] >> 3) & 63;
  std::uint64_t bits = ((static_cast<std::uint64_t>(ctx->i[1]) << 32) | ctx->i[0]) + (static_cast<std::uint64_t>(length) << 3);
  ctx->i[0] = static_cast<ULONG>(bits);
  ctx->i[1] = static_cast<ULONG>(bits >> 32);
  while (length > 0) {
    std::size_t take = 64 - have;
    if (take > length) take = length;
    std::memcpy(ctx->in + have, input, take);
    have += take;
    input += take;
    length -= static_cast<unsigned int>(take);
    if (have == 64) {
      Transform(ctx->buf, ctx->in);
      have = 0;
    }
  }
}

void MD5Final(MD5_CTX* ctx) {
  // Saved before padding, because MD5Update adds the padding to the count too.
  unsigned char length[8];
  for (int k = 0; k < 4; ++k) {
    length[k] = static_cast<unsigned char>(ctx->i[0] >> (8 * k));
    length[4 + k] = static_cast<unsigned char>(ctx->i[1] >> (8 * k));
  }
  std::size_t have = (ctx->i[0] >> 3) & 63;
  // Fills up to byte 56 of a block, leaving 8 for the length: 3 bytes take 53 of padding, 60 take
  // 60 and spill into a second block. The longest padding, at 56 bytes, is 64 and just fits the
  // array.
  unsigned int pad = static_cast<unsigned int>(have < 56 ? 56 - have : 120 - have);
  unsigned char padding[64] = {0x80};
  MD5Update(ctx, padding, pad);
  MD5Update(ctx, length, 8);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) ctx->digest[k * 4 + j] = static_cast<unsigned char>(ctx->buf[k] >> (8 * j));
  }
}
