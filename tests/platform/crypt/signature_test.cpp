// Detached file signatures: a good signature (raw or base64), and each way a check must fail.
#include "platform/crypt/signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/crypt/protect.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using KeyPair = testutil::Ed25519Signer;

// The temporary stream is closed at the end of the statement, so the bytes are on file before a
// check opens it. Opening truncates, so nothing of a longer earlier case remains.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(FileSignatureTest, VerifiesOnlyTheSignedFileUnderItsKey) {
  testutil::ScratchDir dir("/tmp/vek-sig-XXXXXX");
  const std::string file = dir.path() + "/VekUpdate.exe", sig = dir.path() + "/VekUpdate.exe.sig";
  KeyPair ours, foreign;
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape. The 12 counts that byte and the eleven characters after it.
  const std::string program = std::string("\x7f" "ELF program", 12) + std::string(100000, 'x');
  // An Ed25519 signature has 64 bytes, or 88 characters in base64, so 63 bytes are one short and
  // 5000 fit neither form. A public key has 32 bytes, while the short one decodes to ten.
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
    // Clears the signature of the previous case; otherwise the case without one would find an old
    // file.
    std::remove(sig.c_str());
    Write(file, c.fileBytes);
    if (!c.sigBytes.empty()) Write(sig, c.sigBytes);
    std::string error;
    EXPECT_EQ(secret::VerifyFileSignature(file, sig, c.key, &error), c.ok) << c.what;
    // The error text is empty exactly when the check passes, so a refusal without a reason fails
    // the test as well.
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
  const std::string updatePackage = ours.SignUpdatePackage(payload, 125);
  std::string flipped = signedPackage;
  // Byte 100 lies well inside the 70014-byte payload, so the trailer stays intact and the
  // signature alone can expose the change.
  flipped[100] ^= 1;
  std::string wrongMagic = signedPackage;
  // The last byte of the trailer tells the two forms apart, '1' or '2'. With '3' the file counts
  // as having no trailer at all.
  wrongMagic.back() = '3';
  // Another key's trailer re-labelled with our key's id: the signature itself must fail.
  std::string relabelled = foreign.SignPackage(payload);
  // The eight-byte key id sits just before the eight-byte magic, which is why it starts 16 bytes
  // from the end. With a matching id the check gets past the "another key" refusal and has to
  // reject the signature itself.
  relabelled.replace(relabelled.size() - 16, 8, secret::TrailerKeyId(ours.PublicKey()));
  // The stated update id is under the signature: raised, it no longer verifies.
  std::string raisedId = updatePackage;
  // The four-byte id directly follows the payload, so this is its last byte. For 125 that byte is
  // 0x7d or 0, depending on the byte order, and 0x7f raises the id either way.
  raisedId[payload.size() + 3] = '\x7f';
  // Neither form's signature passes for the other's: a first-form package relabelled as the
  // second would state its payload's last four bytes as an update id.
  std::string firstAsSecond = signedPackage;
  firstAsSecond.back() = '2';
  std::string secondAsFirst = updatePackage;
  secondAsFirst.back() = '1';
  // The "VEKPKG02" case with 74 filler bytes is 82 bytes long and ends in a known magic, yet is
  // refused: the file size is measured against the trailer of the form the magic names.
  struct Case {
    const char* what;
    std::string bytes;
    std::string key;
    const char* error;  // nullptr: verifies
    std::uint32_t stated;
    std::size_t trailer;
  } cases[] = {
      {"signed package", signedPackage, ours.PublicKey(), nullptr, 0, secret::kTrailerSize},
      {"empty payload", ours.SignPackage(""), ours.PublicKey(), nullptr, 0, secret::kTrailerSize},
      {"update package", updatePackage, ours.PublicKey(), nullptr, 125, secret::kUpdateTrailerSize},
      {"update package of the largest id", ours.SignUpdatePackage(payload, 2147483647u), ours.PublicKey(), nullptr,
       2147483647u, secret::kUpdateTrailerSize},
      {"altered payload", flipped, ours.PublicKey(), "the signature does not verify", 0, 0},
      {"raised update id", raisedId, ours.PublicKey(), "the signature does not verify", 0, 0},
      {"first form relabelled as the second", firstAsSecond, ours.PublicKey(), "the signature does not verify", 0, 0},
      {"second form relabelled as the first", secondAsFirst, ours.PublicKey(), "the signature does not verify", 0, 0},
      {"foreign key", foreign.SignPackage(payload), ours.PublicKey(), "the package is signed by another key", 0, 0},
      {"foreign key, update package", foreign.SignUpdatePackage(payload, 125), ours.PublicKey(),
       "the package is signed by another key", 0, 0},
      {"relabelled foreign signature", relabelled, ours.PublicKey(), "the signature does not verify", 0, 0},
      {"no trailer", payload, ours.PublicKey(), "the package has no signature trailer", 0, 0},
      {"wrong magic", wrongMagic, ours.PublicKey(), "the package has no signature trailer", 0, 0},
      {"shorter than a trailer", "VEKPKG01", ours.PublicKey(), "the package has no signature trailer", 0, 0},
      {"shorter than an update trailer", std::string(74, 'z') + "VEKPKG02", ours.PublicKey(),
       "the package has no signature trailer", 0, 0},
      {"no key", signedPackage, "", "the public key is not a base64 Ed25519 key", 0, 0},
  };
  for (const Case& c : cases) {
    Write(file, c.bytes);
    // Arbitrary starting values that no case expects as a result, so a refusal that wrote to
    // either output would show.
    std::uint64_t size = 12345;
    std::uint32_t stated = 777;
    std::string error;
    EXPECT_EQ(secret::VerifyTrailerSignature(file, c.key, &size, &error, &stated), c.error == nullptr) << c.what;
    if (c.error == nullptr) {
      // The reported size is that of the payload without its trailer: 70014 for the signed package
      // and the update package alike, although their trailers differ, and 0 for the empty payload.
      EXPECT_EQ(size, c.bytes.size() - c.trailer) << c.what;
      // A first-form package carries no id and must overwrite the 777 with 0, so a caller cannot
      // mistake an old value for a stated one.
      EXPECT_EQ(stated, c.stated) << c.what;
    } else {
      // Compared as whole text, so rewording a message breaks this test. The texts also pin which
      // check refuses: a foreign key id is reported as such and not as a failed signature.
      EXPECT_EQ(error, c.error) << c.what;
      EXPECT_EQ(size, 12345u) << c.what << ": no size on a refusal";
      EXPECT_EQ(stated, 777u) << c.what << ": no update id on a refusal";
    }
  }
  // The size may be null, and the error and update id arguments may be left out.
  EXPECT_FALSE(secret::VerifyTrailerSignature(dir.path() + "/absent", ours.PublicKey(), nullptr));
}

}  // namespace
