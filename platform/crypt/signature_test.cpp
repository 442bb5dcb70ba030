// Detached file signatures: a good signature (raw or base64), and each way a check must fail.
#include "platform/crypt/signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

#include "platform/crypt/protect.h"
#include "platform/win/testutil/scratch.h"

namespace {

struct KeyPair {
  std::string publicKey;  // base64 of the raw key
  EVP_PKEY* pkey = nullptr;
  KeyPair() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &pkey);
    EVP_PKEY_CTX_free(ctx);
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(pkey, raw, &size);
    publicKey = secret::Base64Encode(std::string(reinterpret_cast<char*>(raw), size));
  }
  ~KeyPair() { EVP_PKEY_free(pkey); }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey);
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), size);
  }
};

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(FileSignatureTest, VerifiesOnlyTheSignedFileUnderItsKey) {
  testutil::ScratchDir dir("/tmp/vek-sig-XXXXXX");
  const std::string file = dir.path() + "/VekUpdate.exe", sig = dir.path() + "/VekUpdate.exe.sig";
  KeyPair ours, foreign;
  const std::string program = std::string("\x7f" "ELF program", 12) + std::string(100000, 'x');
  struct Case {
    const char* what;
    std::string fileBytes;  // written before the check
    std::string sigBytes;   // "" leaves no signature file
    std::string key;
    bool ok;
  } cases[] = {
      {"raw signature", program, ours.Sign(program), ours.publicKey, true},
      {"base64 signature with a line end", program, secret::Base64Encode(ours.Sign(program)) + "\n",
       " " + ours.publicKey + "\n", true},
      {"altered file", program + "!", ours.Sign(program), ours.publicKey, false},
      {"foreign key", program, foreign.Sign(program), ours.publicKey, false},
      {"missing signature", program, "", ours.publicKey, false},
      {"truncated signature", program, ours.Sign(program).substr(0, 63), ours.publicKey, false},
      {"empty key", program, ours.Sign(program), "", false},
      {"short key", program, ours.Sign(program), secret::Base64Encode("0123456789"), false},
      {"key not base64", program, ours.Sign(program), "not*base64", false},
      {"oversized signature file", program, std::string(5000, 'A'), ours.publicKey, false},
  };
  for (const Case& c : cases) {
    std::remove(sig.c_str());
    Write(file, c.fileBytes);
    if (!c.sigBytes.empty()) Write(sig, c.sigBytes);
    std::string error;
    EXPECT_EQ(secret::VerifyFileSignature(file, sig, c.key, &error), c.ok) << c.what;
    EXPECT_EQ(error.empty(), c.ok) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(secret::VerifyFileSignature(dir.path() + "/absent", sig, ours.publicKey, &error));
}

}  // namespace
