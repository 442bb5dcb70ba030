/*
 * Deciphers papers and configuration units and verifies their trailers before releasing text.
 * Control enters at decryption, which has prepare_key turn a hexadecimal setting into 16 bytes,
 * expands each half into DES round keys, runs the blocks over a private working copy and lets one
 * inter_check_up overload find the text length. Only then is the text copied to the caller. The
 * MD5 wrappers serve the digest trailer and follow a fixed order: init, any number of updates,
 * final, then digest or hex. Calls share two things, both made on first use: the DES lookup tables
 * and one worker thread.
 */
#include "engine/framework/cipher.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/framework/cipher_keys.h"
#include "engine/framework/install.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "platform/win/worker_pool.h"

// ---- MD5 (RFC 1321) -----------------------------------------------------------------------------

void md5_init(md5_ctx* ctx) {
  MD5Init(&ctx->raw);
  // Clearing the flag lets a context be used again for a new message after md5_final.
  ctx->finished = false;
}

void md5_update(md5_ctx* ctx, const void* bytes, std::size_t count) {
  // Bytes added after md5_final could not change the stored digest, so they are dropped silently,
  // as is a null pointer whatever its count.
  if (ctx->finished || !bytes) return;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    // MD5Update takes an unsigned int length while count may be 64 bits wide, so input goes in
    // slices of at most 0x40000000 bytes: 2.5 GiB is fed as 1 GiB, 1 GiB and 0.5 GiB.
    unsigned int take = count > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(count);
    MD5Update(&ctx->raw, p, take);
    p += take;
    count -= take;
  }
}

void md5_final(md5_ctx* ctx) {
  // MD5Final pads and closes the hash, so a second call must not reach it or the digest would
  // change.
  if (ctx->finished) return;
  MD5Final(&ctx->raw);
  ctx->finished = true;
}

std::string md5_digest(const md5_ctx* ctx) {
  if (!ctx->finished) return std::string();
  return std::string(reinterpret_cast<const char*>(ctx->raw.digest), 16);
}

std::string md5_hex(const md5_ctx* ctx) {
  if (!ctx->finished) return std::string();
  static const char* const k_hex = "0123456789abcdef";
  std::string s;
  for (unsigned char c : ctx->raw.digest) {
    // The high nibble comes first, so the byte 0x3A is written as "3a".
    s += k_hex[c >> 4];
    s += k_hex[c & 15];
  }
  return s;
}

// The result is 16 raw bytes that may include zeros, so callers must go by its size or a fixed 16,
// not treat it as a C string.
std::string md5_of_text(const std::string& text) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.data(), text.size());
  md5_final(&ctx);
  return md5_digest(&ctx);
}

// ---- DES (FIPS 46-3) ------------------------------------------------------------------------------

namespace {

const unsigned char k_ip[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of k_ip: k_ip sends input bit 1 to position 40, and the first entry here fetches bit
// 40 back to position 1.
const unsigned char k_fp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const unsigned char k_p[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                               2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Bits 8, 16, up to 64 do not appear, which is how the parity bit of each key byte drops out.
const unsigned char k_pc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                 10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                 63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries lie in 1 to 28 and the last 24 in 29 to 56, so boxes 1 to 4 are keyed from
// the C half and boxes 5 to 8 from the D half.
const unsigned char k_pc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                 26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, a full turn of each 28-bit half.
const unsigned char k_rot[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of 16 laid end to end, so an entry sits at row * 16 + column.
const unsigned char k_s[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Picks bits (1-based, from the most significant of an in_bits-wide value) in table order.
std::uint64_t permute(std::uint64_t in, int in_bits, const unsigned char* table, int out_bits) {
  std::uint64_t out = 0;
  // Each step appends one bit at the low end, so the first table entry ends up as the top output
  // bit. With in_bits 64, entry 58 reads the bit at shift 6.
  for (int i = 0; i < out_bits; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1);
  return out;
}

// Big-endian whatever the machine's byte order: bytes 01 02 .. 08 give 0x0102030405060708, which
// makes DES bit 1 the top bit of p[0].
std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void store64(std::uint64_t v, unsigned char* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(v);
    v >>= 8;
  }
}

// The block function by tables made once from the permutations above: each permutation picks
// single bits, so it is the OR of what each input byte (or S-box input) gives alone.
struct des_tables {
  std::uint64_t ip[8][256], fp[8][256];  // by byte position (0 = most significant) and value
  std::uint32_t sp[8][64];                // S-box then P, by the box's six input bits

  des_tables() {
    for (int b = 0; b < 8; ++b)
      for (int v = 0; v < 256; ++v) {
        // Puts the byte where load64 would leave it, all other bits zero: b = 1, v = 0x80 sets
        // only bit 9 counted from the top.
        const std::uint64_t in = std::uint64_t(v) << (56 - 8 * b);
        ip[b][v] = permute(in, 64, k_ip, 64);
        fp[b][v] = permute(in, 64, k_fp, 64);
      }
    for (int i = 0; i < 8; ++i)
      for (unsigned six = 0; six < 64; ++six) {
        // The outer two bits choose the row and the middle four the column: six = 0x2D (101101)
        // gives row 3, column 6, which in the first box holds 1.
        const unsigned row = ((six & 0x20) >> 4) | (six & 1), col = (six >> 1) & 0xF;
        // The box's four output bits go to their own nibble, shift 28 for box 0 and 0 for box 7,
        // before P scatters them. No two boxes share an output bit, so feistel_fast can simply OR
        // the entries.
        sp[i][six] = static_cast<std::uint32_t>(permute(std::uint64_t(k_s[i][row * 16 + col]) << (28 - 4 * i), 32, k_p, 32));
      }
  }
};

const des_tables& tables() {
  // A function-local static is built once even if the caller and the worker arrive together;
  // afterwards it is only read.
  static const des_tables t;
  return t;
}

std::uint64_t permute_bytes(const std::uint64_t (&table)[8][256], std::uint64_t v) {
  std::uint64_t out = 0;
  for (int b = 0; b < 8; ++b) out |= table[b][(v >> (56 - 8 * b)) & 0xFF];
  return out;
}

// The expansion's eight six-bit groups are the half's bits 4i .. 4i + 5 (1-based, bit 0 being bit
// 32): group i is the half rotated right by 27 - 4i, its low six bits (the last rotated left by
// one), so no expansion table is read.
std::uint32_t feistel_fast(const des_tables& t, std::uint32_t r, std::uint64_t k) {
  std::uint32_t s = 0;
  // Round key bits are taken six at a time from the top, shift 42 for box 0 down to 6 for box 6.
  // Whole words are XORed and the mask then drops the neighbouring groups' bits.
  for (int i = 0; i < 7; ++i)
    s |= t.sp[i][(std::rotr(r, 27 - 4 * i) ^ static_cast<std::uint32_t>(k >> (42 - 6 * i))) & 0x3F];
  s |= t.sp[7][(std::rotl(r, 1) ^ static_cast<std::uint32_t>(k)) & 0x3F];
  return s;
}

}  // namespace

des_subkeys des_set_key(const unsigned char key[8]) {
  des_subkeys ks{};
  std::uint64_t cd = permute(load64(key), 64, k_pc1, 56);
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0FFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(cd) & 0x0FFFFFFF;
  for (int i = 0; i < 16; ++i) {
    // The halves are not reset between rounds, so the rotations accumulate and each round key
    // depends on all the shifts before it.
    for (int r = 0; r < k_rot[i]; ++r) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    ks.k[i] = permute((std::uint64_t(c) << 28) | d, 56, k_pc2, 48);
  }
  return ks;
}

// The input is loaded in full before anything is stored, so in and out may be the same buffer.
// Direction depends only on the order of the round keys.
void des_crypt_block(const des_subkeys& keys, const unsigned char in[8], unsigned char out[8]) {
  const des_tables& tb = tables();
  std::uint64_t v = permute_bytes(tb.ip, load64(in));
  std::uint32_t l = static_cast<std::uint32_t>(v >> 32), r = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 16; ++i) {
    std::uint32_t t = r;
    r = l ^ feistel_fast(tb, r, keys.k[i]);
    l = t;
  }
  // The halves go out swapped, r on top, undoing the exchange of the last round. That is what lets
  // the same routine with reversed keys invert itself.
  store64(permute_bytes(tb.fp, (std::uint64_t(r) << 32) | l), out);
}

des_key_pair des_set_key_pair(const unsigned char key[8]) {
  des_key_pair p;
  p.enc = des_set_key(key);
  // The key used last in enciphering comes first: dec.k[0] is enc.k[15].
  for (int i = 0; i < 16; ++i) p.dec.k[i] = p.enc.k[15 - i];
  return p;
}

void des_decrypt_block(const des_key_pair& keys, const unsigned char in[8], unsigned char out[8]) {
  des_crypt_block(keys.dec, in, out);
}

void des_encrypt_block(const des_key_pair& keys, const unsigned char in[8], unsigned char out[8]) {
  des_crypt_block(keys.enc, in, out);
}

std::uint32_t read_be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// ---- the engine cipher ---------------------------------------------------------------------------

namespace decrypt_integrality {
namespace {

// Enciphered texts of this size or more are deciphered in two halves at once.
constexpr int k_split_bytes = 256 * 1024;

// The worker that deciphers the second half of a large paper (one for the library; joined when
// the library is unloaded).
win::WorkerPool& half_worker() {
  // The pool outlives each call, so large papers reuse one thread and overlapping calls compete
  // for it; decryption copes by taking its half back.
  static win::WorkerPool pool;
  pool.Start(1);  // false once it runs
  return pool;
}

int hex_nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does nothing until a module logger exists. Both integers are always passed, so a format may use
// none, one or two of them.
void logged(const char* fmt, int value = 0, int value2 = 0) {
  if (scom::module_logger()) log_error(fmt, value, value2);
}

}  // namespace

// Upper and lower case digits are both accepted, but no spaces or prefix. A bad digit stops the
// loop with earlier bytes already written, so key is meaningful only when true is returned.
bool parse_key(const std::string& hex, unsigned char key[16]) {
  if (hex.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    int hi = hex_nibble(hex[2 * i]), lo = hex_nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

bool prepare_key(int key_kind, unsigned char key[16]) {
  const char* name;
  const char* fallback;
  if (key_kind == k_key_paper) {
    name = cfg::k_paper_key_value;
    fallback = cfg::k_paper_key_default;
  } else if (key_kind == k_key_unit) {
    name = cfg::k_unit_key_value;
    fallback = cfg::k_unit_key_default;
  } else {
    return false;
  }
  std::string setting;
  // The default applies only when the setting cannot be read. A setting that is present but
  // malformed makes the call fail instead of quietly using another key.
  if (!cfg::read_install_value(name, &setting)) setting = fallback;
  bool ok = parse_key(setting, key);
  std::fill(setting.begin(), setting.end(), '\0');
  return ok;
}

// The last four bytes hold the text length, big-endian. On success *len shrinks from the
// deciphered size to that length; on failure it is left alone.
int inter_check_up(length_trailer_t, unsigned char* buf, int* len) {
  if (!buf || !len) {
    logged("decrypt_integrality::inter_check_up-->decrypt_buf is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  int n = *len;
  if (n < 4) {
    logged("decrypt_integrality::inter_check_up The buf len size(%d) is invalid! < %d", n, 4);
    return scom::ret_code(scom::ec::data_size);
  }
  std::uint32_t l = read_be32(buf + n - 4);
  std::uint32_t un = static_cast<std::uint32_t>(n);
  // The length must leave between 8 and 15 bytes after the text: for n = 32 it accepts 17 to 24,
  // for n = 16 only 1 to 8, so an empty text is refused. The test un >= 16 comes first because un
  // - 16 would wrap round for smaller sizes.
  if (!(un >= 16 && l > un - 16 && l <= un - 8)) {
    logged("decrypt_integrality::inter_check_up The encrypted paper is invalid. ERR[0x%x]", 0x700A);
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  *len = static_cast<int>(l);
  return scom::ret_code(scom::ec::ok);
}

int inter_check_up(digest_trailer_t, unsigned char* buf, int* len) {
  if (!buf || !len) {
    logged("decrypt_integrality::inter_check_up-->decrypt_buf is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  int n = *len;
  if (n < 16) {
    logged("decrypt_integrality::inter_check_up The buf len size(%d) is invalid! < %d", n, 16);
    return scom::ret_code(scom::ec::data_size);
  }
  // The digest covers everything before the last 16 bytes, padding included, so the zeros may be
  // stripped only after the comparison.
  std::string digest = md5_of_text(std::string(reinterpret_cast<const char*>(buf), n - 16));
  if (std::memcmp(digest.data(), buf + n - 16, 16) != 0) {
    logged("decrypt_integrality::inter_check_up The encrypted paper is invalid. ERR[0x%x]", 0x700A);
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  // Zero padding is trimmed from the end: with n = 40, a 20-byte text and 4 zeros give 20. Zeros
  // that belong to the end of the text are trimmed too, and an all-zero body gives length 0 with
  // success.
  int l = n - 16;
  while (l > 0 && buf[l - 1] == 0) --l;
  *len = l;
  return scom::ret_code(scom::ec::ok);
}

int decryption(std::string* key_slot, const unsigned char* enc, int n, unsigned char* out, int* capacity,
               int key_kind, int trailer_kind) {
  if (!enc) {
    logged("decrypt_integrality::decryption-->enc_text is NULL!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (!out || !capacity) {
    logged("decrypt_integrality::decryption-->dec_buf is NULL!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (n <= 0) {
    logged("decrypt_integrality::decryption The text string is empty!");
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  if (*capacity < n) {
    logged("decrypt_integrality::decryption The out buffer is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  // Both trailers leave a length below n, so a zero from this clearing follows the copied text and
  // terminates it. It also runs before enc is read, so enc must not overlap out.
  std::memset(out, 0, static_cast<std::size_t>(*capacity));
  if (key_slot) key_slot->clear();
  unsigned char key[16];
  if (!prepare_key(key_kind, key)) {
    logged("decrypt_integrality::decryption prepare failed!");
    return scom::ret_code(scom::ec::fail);
  }
  // Set before the size and trailer checks, so the slot holds the raw key even when the call later
  // fails; it stays empty only if preparing the key failed.
  if (key_slot) key_slot->assign(reinterpret_cast<const char*>(key), 16);
  // Whole 8-byte blocks, at least two: sizes 8 and 20 are refused, 16 is the smallest accepted.
  if (n <= 8 || n % 8 != 0) {
    std::memset(key, 0, sizeof key);
    logged("decrypt_integrality::decryption The paper size is invalid. Paper had not been encrypted! ERR[0x%x]", 0x700A);
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  des_key_pair k1 = des_set_key_pair(key), k2 = des_set_key_pair(key + 8);
  std::memset(key, 0, sizeof key);
  std::vector<unsigned char> work(static_cast<std::size_t>(*capacity) + 16, 0);
  std::memcpy(work.data(), enc, static_cast<std::size_t>(n));
  // Works in place and touches only the bytes from..to, so two threads may run it on separate
  // ranges. Running it twice over one range would garble the text.
  auto blocks = [&](int from, int to) {
    for (int i = from; i < to; i += 8) {
      unsigned char t[8];
      des_decrypt_block(k2, work.data() + i, t);
      des_decrypt_block(k1, t, work.data() + i);
    }
  };
  // The blocks are independent (ECB): a large paper's second half is deciphered by the cipher's
  // worker beside the first (a paper of some megabytes took tens of milliseconds on one thread).
  // When the worker has not taken it by the time the first half is done (busy with another
  // paper's, or not running), the half is taken back and deciphered here.
  const int half = n >= k_split_bytes && std::thread::hardware_concurrency() > 1 ? n / 16 * 8 : n;
  // Dividing by 16 and multiplying by 8 keeps the cut on a block boundary: n = 300008 gives 150000
  // bytes here and 150008 for the worker.
  if (half < n) {
    win::WorkerPool& worker = half_worker();
    // The job refers to locals of this call, so the function must not go on until the job has run
    // or been withdrawn. The address of blocks is the tag by which Remove finds it.
    const bool posted = worker.Post([&] { blocks(half, n); }, &blocks);
    blocks(0, half);
    if (!posted || worker.Remove(&blocks)) blocks(half, n);  // Remove waits while the worker runs it
  } else {
    blocks(0, n);
  }
  int len = n;
  // Any trailer_kind other than k_trailer_length is checked as a digest trailer.
  int r = trailer_kind == k_trailer_length ? inter_check_up(length_trailer_t{}, work.data(), &len)
                                           : inter_check_up(digest_trailer_t{}, work.data(), &len);
  // Deciphered bytes reach the caller only after the trailer has matched; otherwise *capacity
  // keeps its value and out stays zeroed.
  if (r == 0) {
    std::memcpy(out, work.data(), static_cast<std::size_t>(len));
    *capacity = len;
  }
  std::fill(work.begin(), work.end(), 0);
  return r;
}

}  // namespace decrypt_integrality
