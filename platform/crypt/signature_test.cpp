// Detached file signatures: a good signature (raw or base64), and each way a check must fail.
#include "platform/crypt/signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/crypt/protect.h"
#include "platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/testutil/scratch.h"

namespace {

using KeyPair = testutil::Ed25519Signer;

// The temporary stream is destroyed at the end of this statement, so the bytes are flushed and the
// file is closed before a check opens it. Opening also truncates, so nothing of a longer file from
// an earlier case remains.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(FileSignatureTest, VerifiesOnlyTheSignedFileUnderItsKey) {
  testutil::ScratchDir dir("/tmp/vek-sig-XXXXXX");
  const std::string file = dir.path() + "/VekUpdate.exe", sig = dir.path() + "/VekUpdate.exe.sig";
  KeyPair ours, foreign;
  // The literal is split after the escape because E is a hex digit and would otherwise be read as
  // part of it. The 12 is the literal's length: 1 for the first byte, 3 for ELF, 1 for the blank
  // and 7 for the last word.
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
    // The cases share one signature path, so the previous file has to go first; otherwise the case
    // with empty sigBytes would be checked against an older signature.
    std::remove(sig.c_str());
    Write(file, c.fileBytes);
    if (!c.sigBytes.empty()) Write(sig, c.sigBytes);
    std::string error;
    EXPECT_EQ(secret::VerifyFileSignature(file, sig, c.key, &error), c.ok) << c.what;
    // Ties the message to the verdict both ways: success must leave it empty and a refusal must
    // fill it.
    EXPECT_EQ(error.empty(), c.ok) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(secret::VerifyFileSignature(dir.path() + "/absent", sig, ours.PublicKey(), &error));
}

TEST(TrailerSignatureTest, VerifiesOnlyAPackageSignedByItsKey) {
  testutil::ScratchDir dir("/tmp/vek-sig-XXXXXX");
  const std::string file = dir.path() + "/package.exe";
  KeyPair ours, foreign;
  const std::string payload = std::string("\x7f" "ELF installer", 14) + std::string(70000, 'y');
  const std::string signedPackage = ours.SignPackage(payload);
  std::string flipped = signedPackage;
  // Byte 100 lies inside the 70014-byte payload, so the trailer and its key id stay intact and the
  // signature check itself has to refuse.
  flipped[100] ^= 1;
  std::string wrongMagic = signedPackage;
  wrongMagic.back() = '2';
  // Another key's trailer re-labelled with our key's id: the signature itself must fail.
  std::string relabelled = foreign.SignPackage(payload);
  // A trailer ends in 8 bytes of key id and 8 of magic, so the id starts 16 bytes from the end.
  relabelled.replace(relabelled.size() - 16, 8, secret::TrailerKeyId(ours.PublicKey()));
  struct Case {
    const char* what;
    std::string bytes;
    std::string key;
    const char* error;  // nullptr: verifies
  } cases[] = {
      {"signed package", signedPackage, ours.PublicKey(), nullptr},
      {"empty payload", ours.SignPackage(""), ours.PublicKey(), nullptr},
      {"altered payload", flipped, ours.PublicKey(), "the signature does not verify"},
      {"foreign key", foreign.SignPackage(payload), ours.PublicKey(), "the package is signed by another key"},
      {"relabelled foreign signature", relabelled, ours.PublicKey(), "the signature does not verify"},
      {"no trailer", payload, ours.PublicKey(), "the package has no signature trailer"},
      {"wrong magic", wrongMagic, ours.PublicKey(), "the package has no signature trailer"},
      {"shorter than a trailer", "VEKPKG01", ours.PublicKey(), "the package has no signature trailer"},
      {"no key", signedPackage, "", "the public key is not a base64 Ed25519 key"},
  };
  for (const Case& c : cases) {
    Write(file, c.bytes);
    // A marker value that matches no payload here, so a refusal that wrote to the size would show.
    std::uint64_t size = 12345;
    std::string error;
    EXPECT_EQ(secret::VerifyTrailerSignature(file, c.key, &size, &error), c.error == nullptr) << c.what;
    if (c.error == nullptr) {
      // Without its 80 trailer bytes the signed package gives 70014, and the package with an empty
      // payload gives 0.
      EXPECT_EQ(size, c.bytes.size() - secret::kTrailerSize) << c.what;
    } else {
      EXPECT_EQ(error, c.error) << c.what;
      EXPECT_EQ(size, 12345u) << c.what << ": no size on a refusal";
    }
  }
  EXPECT_FALSE(secret::VerifyTrailerSignature(dir.path() + "/absent", ours.PublicKey(), nullptr));
}

}  // namespace
