#include "tools/engine_encipher/encipher.h"

#include "engine/framework/cipher.h"

bool encipher_text(const std::string& text, const unsigned char key[16], int trailer_kind, std::string* out) {
  std::string plain;
  if (trailer_kind == decrypt_integrality::k_trailer_length) {
    if (text.empty()) return false;
    // The text, zero filler to a block boundary, one more block ending in the big-endian length.
    std::size_t l = text.size();
    std::size_t n = (l + 7) / 8 * 8 + 8;
    plain.assign(n, '\0');
    plain.replace(0, l, text);
    for (int i = 0; i < 4; ++i) plain[n - 1 - i] = static_cast<char>((l >> (8 * i)) & 0xFF);
  } else {
    // The text padded with zeros to a block boundary, then its MD5 digest.
    std::string padded = text;
    padded.resize((text.size() + 7) / 8 * 8, '\0');
    plain = padded + md5_of_text(padded);
  }
  des_key_pair k1 = des_set_key_pair(key), k2 = des_set_key_pair(key + 8);
  out->assign(plain.size(), '\0');
  for (std::size_t i = 0; i < plain.size(); i += 8) {
    unsigned char t[8];
    des_encrypt_block(k1, reinterpret_cast<const unsigned char*>(plain.data() + i), t);
    des_encrypt_block(k2, t, reinterpret_cast<unsigned char*>(out->data() + i));
  }
  return true;
}

std::string encipher_for_engine(const std::string& text, int key_kind, int trailer_kind) {
  unsigned char key[16];
  if (!decrypt_integrality::prepare_key(key_kind, key)) return std::string();
  std::string out;
  if (!encipher_text(text, key, trailer_kind, &out)) out.clear();
  return out;
}
