#pragma once
// The system's MD5 routines (RFC 1321): a context whose last 16 bytes hold the digest after
// MD5Final. One implementation serves the client's digest classes and the engine's cipher.
#include "platform/win/types.h"

struct MD5_CTX {
  ULONG i[2];          // bit count, low word first
  ULONG buf[4];        // state
  unsigned char in[64];
  unsigned char digest[16];
};

VEK_EXPORT void MD5Init(MD5_CTX* ctx);
VEK_EXPORT void MD5Update(MD5_CTX* ctx, const unsigned char* input, unsigned int length);
VEK_EXPORT void MD5Final(MD5_CTX* ctx);
