#pragma once
// Tests only: binary papers as the engine receives them: a 204-byte head (the text offset at
// byte 200), the paper text and the MD5 digest of everything before it, enciphered with the paper
// key.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/framework/cipher.h"
#include "tools/engine_encipher/encipher.h"

namespace paper_fixture {

// Enciphers plain bytes as a paper is enciphered.
inline std::string encipher_raw(const std::string& plain) {
  unsigned char key[16];
  if (!decrypt_integrality::prepare_key(decrypt_integrality::k_key_paper, key)) return {};
  std::string out;
  encipher_text(plain, key, decrypt_integrality::k_trailer_length, &out);
  return out;
}

// The plain binary paper around text: the text offset at byte 200 (the head's size unless
// given), the text, the digest (spoiled with bad_digest); a head below 204 bytes has no offset.
inline std::string plain_paper(const std::string& text, std::int64_t offset = -1, bool bad_digest = false,
                               std::size_t head = 204) {
  std::string plain(head, '\0');
  const std::uint32_t off = offset < 0 ? static_cast<std::uint32_t>(head) : static_cast<std::uint32_t>(offset);
  if (head >= 204) std::memcpy(plain.data() + 200, &off, sizeof off);
  plain += text;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, plain.data(), plain.size());
  md5_final(&md5);
  std::string digest = md5_digest(&md5);
  if (bad_digest) digest[0] = static_cast<char>(digest[0] ^ 0x5A);
  return plain + digest;
}

// The same paper enciphered.
inline std::string make_paper(const std::string& text, std::int64_t offset = -1, bool bad_digest = false,
                              std::size_t head = 204) {
  return encipher_raw(plain_paper(text, offset, bad_digest, head));
}

}  // namespace paper_fixture
