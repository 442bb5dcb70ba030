#include "engine/framework/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/deciphered_memo.h"
#include "engine/framework/install.h"

namespace {

std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string hex(const std::string& b) {
  static const char* k = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s;
}

TEST(Des, Fips46Vectors) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string key = unhex(c.key), plain = unhex(c.plain);
    des_key_pair k = des_set_key_pair(reinterpret_cast<const unsigned char*>(key.data()));
    unsigned char out[8], back[8];
    des_encrypt_block(k, reinterpret_cast<const unsigned char*>(plain.data()), out);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(out), 8)), c.cipher);
    des_decrypt_block(k, out, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 8), plain);
  }
}

TEST(Md5, Rfc1321Vectors) {
  struct Case {
    std::string text, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    md5_ctx ctx;
    md5_init(&ctx);
    EXPECT_EQ(md5_hex(&ctx), "");  // not finished yet
    // Fed in uneven pieces to cross block boundaries.
    for (std::size_t i = 0; i < c.text.size(); i += 7) md5_update(&ctx, c.text.data() + i, std::min<std::size_t>(7, c.text.size() - i));
    md5_final(&ctx);
    EXPECT_EQ(md5_hex(&ctx), c.digest) << c.text;
    md5_update(&ctx, "more", 4);  // ignored once finished
    EXPECT_EQ(md5_hex(&ctx), c.digest);
    EXPECT_EQ(hex(md5_of_text(c.text)), hex(unhex(c.digest)));
  }
}

// Enciphers a plain buffer (a multiple of 8 bytes) as the engine's tools do: K1 then K2.
std::string encipher(const std::string& plain, int key_kind) {
  unsigned char key[16];
  EXPECT_TRUE(decrypt_integrality::prepare_key(key_kind, key));
  des_key_pair k1 = des_set_key_pair(key), k2 = des_set_key_pair(key + 8);
  std::string out(plain.size(), '\0');
  for (std::size_t i = 0; i < plain.size(); i += 8) {
    unsigned char t[8];
    des_encrypt_block(k1, reinterpret_cast<const unsigned char*>(plain.data() + i), t);
    des_encrypt_block(k2, t, reinterpret_cast<unsigned char*>(out.data() + i));
  }
  return out;
}

std::string length_plain(int n, std::uint32_t l) {
  std::string p(n, 'x');
  for (int i = 0; i < 4; ++i) p[n - 1 - i] = static_cast<char>(l >> (8 * i));
  return p;
}

struct deciphered {
  int code;
  int len;
  std::string text;
  bool all_zero;
};

deciphered decipher(const std::string& enc, int key_kind, int trailer, int capacity = -1) {
  if (capacity < 0) capacity = static_cast<int>(enc.size());
  std::vector<unsigned char> out(capacity + 1, 0xEE);
  int cap = capacity;
  deciphered d;
  d.code = decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(enc.data()),
                                           static_cast<int>(enc.size()), out.data(), &cap, key_kind, trailer);
  d.len = cap;
  d.text = d.code == 0 ? std::string(reinterpret_cast<char*>(out.data()), cap) : std::string();
  d.all_zero = true;
  for (int i = 0; i < capacity; ++i) d.all_zero = d.all_zero && out[i] == 0;
  return d;
}

TEST(Cipher, DigestTrailer) {
  // n = 16: the digest of the empty text alone.
  deciphered empty = decipher(encipher(md5_of_text(""), 1), 1, 1);
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.len, 0);

  std::string padded = std::string("[a]\nk=v\n") + std::string(8, '\0');  // 16 bytes
  padded.resize(16);
  std::string enc = encipher(padded + md5_of_text(padded), 1);
  deciphered ok = decipher(enc, 1, 1);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.text, "[a]\nk=v\n");

  // One flipped bit anywhere fails the digest.
  for (std::size_t bit : {std::size_t{0}, std::size_t{77}, std::size_t{130}, enc.size() * 8 - 1}) {
    std::string bad = enc;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    deciphered d = decipher(bad, 1, 1);
    EXPECT_EQ(d.code, 28682) << bit;
    EXPECT_TRUE(d.all_zero);
  }
  // The paper key does not open a unit.
  EXPECT_EQ(decipher(enc, 0, 1).code, 28682);
}

TEST(Cipher, LengthTrailerBounds) {
  for (std::uint32_t l = 7; l <= 18; ++l) {
    deciphered d = decipher(encipher(length_plain(24, l), 0), 0, 0);
    bool valid = l >= 9 && l <= 16;
    EXPECT_EQ(d.code, valid ? 0 : 28682) << l;
    if (valid) {
      EXPECT_EQ(d.len, static_cast<int>(l));
      EXPECT_EQ(d.text, std::string(l, 'x'));
    }
  }
  // n = 16 allows 1 to 8.
  EXPECT_EQ(decipher(encipher(length_plain(16, 1), 0), 0, 0).code, 0);
  EXPECT_EQ(decipher(encipher(length_plain(16, 0), 0), 0, 0).code, 28682);
}

// A paper large enough to be deciphered in two halves at once gives every block back in place
// (each block's bytes differ, so a block out of place or left enciphered shows).
TEST(Cipher, LargePaperInTwoHalves) {
  for (int n : {256 * 1024 + 8, 600 * 1024 + 16}) {
    std::string plain(static_cast<std::size_t>(n), '\0');
    for (int i = 0; i < n; ++i) plain[i] = static_cast<char>((i * 131 + i / 8 * 7) & 0xFF);
    const std::uint32_t l = static_cast<std::uint32_t>(n - 12);
    for (int i = 0; i < 4; ++i) plain[n - 1 - i] = static_cast<char>(l >> (8 * i));
    const deciphered d = decipher(encipher(plain, 0), 0, 0);
    ASSERT_EQ(d.code, 0) << n;
    EXPECT_EQ(d.len, static_cast<int>(l));
    EXPECT_TRUE(d.text == plain.substr(0, l)) << n;
  }
}

TEST(Cipher, RefusedInputs) {
  std::string enc24 = encipher(length_plain(24, 10), 0);
  for (int n : {7, 8, 20}) EXPECT_EQ(decipher(std::string(n, 'a'), 0, 0).code, 28682) << n;
  EXPECT_EQ(decipher(enc24, 0, 0, 23).code, 521);
  EXPECT_EQ(decipher(enc24, 0, 0, 24).code, 0);
  EXPECT_EQ(decipher(enc24, 2, 0).code, static_cast<int>(0x80000000u));
  unsigned char out[32];
  int cap = 32;
  EXPECT_EQ(decrypt_integrality::decryption(nullptr, nullptr, 24, out, &cap, 0, 0), 6);
  EXPECT_EQ(decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(enc24.data()), 24,
                                            nullptr, &cap, 0, 0),
            6);
  EXPECT_EQ(decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(enc24.data()), 0, out,
                                            &cap, 0, 0),
            28682);
  int len = 3;
  unsigned char small[4] = {};
  EXPECT_EQ(decrypt_integrality::inter_check_up(decrypt_integrality::length_trailer_t{}, small, &len), 7);
  len = 15;
  unsigned char sixteen[16] = {};
  EXPECT_EQ(decrypt_integrality::inter_check_up(decrypt_integrality::digest_trailer_t{}, sixteen, &len), 7);
  EXPECT_EQ(decrypt_integrality::inter_check_up(decrypt_integrality::digest_trailer_t{}, nullptr, &len),
            static_cast<int>(0x80000000u));
}

// The key comes from the installation settings when they hold one.
std::string g_setting;
bool fake_reader(const char* name, std::string* value) {
  if (std::strcmp(name, "PaperKey") != 0 || g_setting.empty()) return false;
  *value = g_setting;
  return true;
}

TEST(Cipher, KeyFromInstallationSettings) {
  std::string enc = encipher(length_plain(16, 4), 0);  // default key
  cfg::set_install_value_reader(fake_reader);
  g_setting = "00112233445566778899aabbccddeeff";
  EXPECT_EQ(decipher(enc, 0, 0).code, 28682);
  std::string slot;
  std::vector<unsigned char> out(16);
  int cap = 16;
  decrypt_integrality::decryption(&slot, reinterpret_cast<const unsigned char*>(enc.data()), 16, out.data(), &cap, 0, 0);
  EXPECT_EQ(hex(slot), "00112233445566778899AABBCCDDEEFF");
  g_setting = "not a key";
  EXPECT_EQ(decipher(enc, 0, 0).code, static_cast<int>(0x80000000u));
  g_setting.clear();
  EXPECT_EQ(decipher(enc, 0, 0).code, 0);
  cfg::set_install_value_reader(nullptr);
}

// The memory of deciphered papers: the same bytes under the same key are given from it, with
// everything decryption gives; other bytes, another key setting and failures are deciphered.
TEST(DecipheredMemo, TheSamePaperUnderTheSameKeyOnly) {
  decrypt_integrality::deciphered_memo memo;
  auto run = [&](const std::string& enc, std::string* slot = nullptr, int capacity = 40) {
    std::vector<unsigned char> out(capacity + 1, 0xEE);
    int cap = capacity;
    deciphered d;
    d.code = memo.decipher(slot, reinterpret_cast<const unsigned char*>(enc.data()), static_cast<int>(enc.size()),
                           out.data(), &cap, 0, 0);
    d.len = cap;
    d.text = d.code == 0 ? std::string(reinterpret_cast<char*>(out.data()), cap) : std::string();
    d.all_zero = true;
    for (int i = d.code == 0 ? cap : 0; i < capacity; ++i) d.all_zero = d.all_zero && out[i] == 0;
    return d;
  };
  const std::string paper = encipher(length_plain(32, 20), 0);
  const deciphered first = run(paper);
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(memo.hits(), 0u);
  std::string slot;
  const deciphered again = run(paper, &slot);
  EXPECT_EQ(memo.hits(), 1u);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.len, 20);
  EXPECT_EQ(again.text, first.text);
  EXPECT_TRUE(again.all_zero);  // the rest of the buffer zeroed: the text ends there
  unsigned char key[16];
  ASSERT_TRUE(decrypt_integrality::prepare_key(0, key));
  EXPECT_EQ(slot, std::string(reinterpret_cast<const char*>(key), 16));
  // Too small a buffer is refused as decryption refuses it.
  EXPECT_EQ(run(paper, nullptr, 31).code, 521);

  // One changed byte is another paper: deciphered to its own text; in the last block it breaks the
  // trailer, and a refused paper is refused every time.
  std::string other = paper;
  other[3] = static_cast<char>(other[3] ^ 1);
  const deciphered changed = run(other);
  EXPECT_EQ(changed.code, 0);
  EXPECT_NE(changed.text, first.text);
  EXPECT_EQ(memo.hits(), 1u);
  std::string broken = paper;
  broken[30] = static_cast<char>(broken[30] ^ 1);
  EXPECT_EQ(run(broken).code, 28682);
  EXPECT_EQ(run(broken).code, 28682);
  EXPECT_EQ(memo.hits(), 1u);
  // Another key set in the installation: the paper kept under the old key is not given.
  cfg::set_install_value_reader(fake_reader);
  g_setting = "00112233445566778899aabbccddeeff";
  const deciphered other_key = run(paper);
  EXPECT_EQ(other_key.code, 28682);
  EXPECT_TRUE(other_key.all_zero);
  g_setting.clear();
  cfg::set_install_value_reader(nullptr);
  EXPECT_EQ(memo.hits(), 1u);
  EXPECT_EQ(run(paper).text, first.text);
  EXPECT_EQ(memo.hits(), 2u);
  memo.forget();
  EXPECT_EQ(run(paper).code, 0);
  EXPECT_EQ(memo.hits(), 2u);
}

}  // namespace
