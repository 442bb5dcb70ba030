// What the encipher tool writes deciphers in the engine, for both trailers.
#include "tools/engine_encipher/encipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/framework/cipher.h"
#include "engine/framework/cipher_keys.h"

namespace fs = std::filesystem;

namespace {

// A code of 0 means success; the text is filled only then.
struct result {
  int code;
  std::string text;
};

// Runs the engine's deciphering on a whole enciphered string. cap goes in as the room offered and
// is read back as the length of the plain text, which is why the result is cut to it.
result decipher(const std::string& enc, int key_kind, int trailer) {
  std::vector<unsigned char> out(enc.size() + 1);
  int cap = static_cast<int>(enc.size());
  int code = decrypt_integrality::decryption(nullptr, reinterpret_cast<const unsigned char*>(enc.data()),
                                             static_cast<int>(enc.size()), out.data(), &cap, key_kind, trailer);
  return {code, code == 0 ? std::string(reinterpret_cast<char*>(out.data()), cap) : std::string()};
}

TEST(Encipher, BothTrailersDecipher) {
  // The engine is told a key kind, not key bytes, so the round trip holds only while it resolves
  // each kind to the default key parsed here.
  unsigned char unit_key[16], paper_key[16];
  ASSERT_TRUE(decrypt_integrality::parse_key(cfg::k_unit_key_default, unit_key));
  ASSERT_TRUE(decrypt_integrality::parse_key(cfg::k_paper_key_default, paper_key));
  // Lengths on both sides of the 8-byte block: "x" needs seven bytes of filler, "12345678" none.
  // With the length trailer each of these becomes 16 bytes, with the digest 24.
  const std::string texts[] = {"x", "12345678", "[a]\nk=v\n", std::string(1000, 'q'), "\xCE\xDE\xD0\xA7"};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    std::string enc;
    ASSERT_TRUE(encipher_text(t, unit_key, decrypt_integrality::k_trailer_digest, &enc));
    EXPECT_EQ(enc.size() % 8, 0u);
    result u = decipher(enc, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest);
    EXPECT_EQ(u.code, 0);
    // Equality also shows that the zero filler does not come back as part of the text.
    EXPECT_EQ(u.text, t);
    ASSERT_TRUE(encipher_text(t, paper_key, decrypt_integrality::k_trailer_length, &enc));
    result p = decipher(enc, decrypt_integrality::k_key_paper, decrypt_integrality::k_trailer_length);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.text, t);
    // The other kind's key does not open it.
    EXPECT_NE(decipher(enc, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_length).code, 0);
  }
  std::string enc;
  // An empty text has no blocks of its own, so the digest alone is enciphered, 16 bytes. The
  // length trailer refuses it below.
  EXPECT_TRUE(encipher_text("", unit_key, decrypt_integrality::k_trailer_digest, &enc));
  EXPECT_EQ(decipher(enc, 1, 1).code, 0);
  EXPECT_FALSE(encipher_text("", paper_key, decrypt_integrality::k_trailer_length, &enc));
}

TEST(Encipher, CommandLine) {
  fs::path d = fs::path(VEK_TEST_BIN_DIR) / "encipher_cli";
  // An output left by an earlier run must not pass for this run's result.
  fs::remove_all(d);
  fs::create_directories(d);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(d / "in.cfu") << "[s]\nk=v\n";
  std::string tool = ENGINE_ENCIPHER_PATH;
  auto run = [&](const std::string& args) { return std::system((tool + " " + args + " 2>/dev/null").c_str()); };
  EXPECT_EQ(run("--unit " + (d / "in.cfu").string() + " " + (d / "out.cfu").string()), 0);
  std::ifstream in(d / "out.cfu", std::ios::binary);
  std::string enc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  result r = decipher(enc, decrypt_integrality::k_key_unit, decrypt_integrality::k_trailer_digest);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "[s]\nk=v\n");
  // Three refusals: no paths, a key of two characters instead of 32, and an input that does not
  // exist.
  EXPECT_NE(run("--unit"), 0);
  EXPECT_NE(run("--paper --key 12 " + (d / "in.cfu").string() + " " + (d / "p.bin").string()), 0);
  EXPECT_NE(run("--unit " + (d / "nosuch").string() + " " + (d / "x").string()), 0);
}

}  // namespace
