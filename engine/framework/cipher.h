#pragma once
// DES (FIPS 46-3), MD5 (RFC 1321) and the engine's decipher routine for papers and configuration
// units: two-key DES in ECB, deciphered with K2 then K1, closed by a length trailer (papers) or an
// MD5 digest trailer (configuration units).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/md5.h"

// ---- MD5 ----------------------------------------------------------------------------------------
struct md5_ctx {
  MD5_CTX raw;  // the system's MD5 routines do the work
  bool finished;
};
void md5_init(md5_ctx* ctx);
void md5_update(md5_ctx* ctx, const void* bytes, std::size_t count);  // nothing once finished
void md5_final(md5_ctx* ctx);
std::string md5_digest(const md5_ctx* ctx);  // 16 raw bytes, empty before md5_final
std::string md5_hex(const md5_ctx* ctx);     // 32 lower-case hex digits, empty before md5_final
std::string md5_of_text(const std::string& text);

// ---- DES ----------------------------------------------------------------------------------------
struct des_subkeys {
  std::uint64_t k[16];  // 48-bit round keys
};
// Round keys of an 8-byte key (parity bits ignored).
des_subkeys des_set_key(const unsigned char key[8]);
// One block through the 16 rounds with the given round keys in order (encryption order).
void des_crypt_block(const des_subkeys& keys, const unsigned char in[8], unsigned char out[8]);
// Encryption round keys followed by the same in reverse order (used for deciphering).
struct des_key_pair {
  des_subkeys enc;
  des_subkeys dec;
};
des_key_pair des_set_key_pair(const unsigned char key[8]);
void des_decrypt_block(const des_key_pair& keys, const unsigned char in[8], unsigned char out[8]);
void des_encrypt_block(const des_key_pair& keys, const unsigned char in[8], unsigned char out[8]);

std::uint32_t read_be32(const unsigned char* p);

// ---- engine cipher --------------------------------------------------------------------------------
namespace decrypt_integrality {

constexpr int k_key_paper = 0;
constexpr int k_key_unit = 1;
constexpr int k_trailer_length = 0;
constexpr int k_trailer_digest = 1;

struct length_trailer_t {};
struct digest_trailer_t {};

// The 16-byte key of a kind (from the installation settings, else the default); false for an
// unknown kind or a malformed setting.
bool prepare_key(int key_kind, unsigned char key[16]);

// Deciphers n bytes into out (capacity bytes; on success capacity becomes the text length and the
// text is NUL-terminated). key_slot, when given, receives the prepared key. Returns 0 or 6, 7,
// 521, 28682 or 0x80000000; a failing call leaves out all zeros.
int decryption(std::string* key_slot, const unsigned char* enc, int n, unsigned char* out, int* capacity,
               int key_kind, int trailer_kind);
int inter_check_up(length_trailer_t, unsigned char* buf, int* len);
int inter_check_up(digest_trailer_t, unsigned char* buf, int* len);
// Decodes 32 hexadecimal characters into a 16-byte key.
bool parse_key(const std::string& hex, unsigned char key[16]);

}  // namespace decrypt_integrality
