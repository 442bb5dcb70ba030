// Detached file signatures: a good signature (raw or base64), and each way a check must fail.
#include "platform/crypt/signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/crypt/protect.h"
#include "platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/testutil/scratch.h"

namespace {

using KeyPair = testutil::Ed25519Signer;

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
      {"raw signature", program, ours.Sign(program), ours.PublicKey(), true},
      {"base64 signature with a line end", program, secret::Base64Encode(ours.Sign(program)) + "\n",
       " " + ours.PublicKey() + "\n", true},
      {"altered file", program + "!", ours.Sign(program), ours.PublicKey(), false},
      {"foreign key", program, foreign.Sign(program), ours.PublicKey(), false},
      {"missing signature", program, "", ours.PublicKey(), false},
      {"truncated signature", program, ours.Sign(program).substr(0, 63), ours.PublicKey(), false},
      {"empty key", program, ours.Sign(program), "", false},
      {"short key", program, ours.Sign(program), secret::Base64Encode("0123456789"), false},
      {"key not base64", program, ours.Sign(program), "not*base64", false},
      {"oversized signature file", program, std::string(5000, 'A'), ours.PublicKey(), false},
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
  EXPECT_FALSE(secret::VerifyFileSignature(dir.path() + "/absent", sig, ours.PublicKey(), &error));
}

}  // namespace
