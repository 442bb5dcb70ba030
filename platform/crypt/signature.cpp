/*
 * Checks Ed25519 signatures that stand either in a trailer at the end of the signed bytes or in a
 * file of their own. Both ways decode the base64 public key, hold the signed data whole in memory
 * and end in VerifyRaw. The trailer check also compares a key id first, and it fills its size and
 * update id outputs only once the signature has verified.
 */
#include "platform/crypt/signature.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/crypt/protect.h"

namespace secret {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
// A signature file is small; anything larger is not one.
constexpr std::size_t kMaxSignatureFile = 4096;

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

bool ReadFile(const std::string& path, std::string* bytes, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data;
  char buffer[65536];
  // The last, partial read fails but still delivers bytes, hence the gcount test. A file of 70000
  // bytes arrives as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.append(buffer, static_cast<std::size_t>(in.gcount()));
    // A limit of 0 means none. On any failure the caller's bytes stay untouched.
    if (limit != 0 && data.size() > limit) return false;
  }
  if (in.bad()) return false;
  *bytes = std::move(data);
  return true;
}

// Base64Decode refuses blanks and line ends, so a key or signature saved with a final newline
// needs this first.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

bool DecodeKey(const std::string& publicKeyBase64, std::string* key) {
  return Base64Decode(Trimmed(publicKeyBase64), key) && key->size() == kKeySize;
}

// The Ed25519 check of a raw signature over data under a raw key.
bool VerifyRaw(const std::string& key, const char* signature, const char* data, std::size_t size,
               std::string* error) {
  // The length check in DecodeKey comes before this; VerifyRaw itself takes signature as
  // kSignatureSize readable bytes, which callers must ensure.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                  key.size()),
      &EVP_PKEY_free);
  if (!pkey) return Fail(error, "the public key is not a base64 Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest is null because Ed25519 does its own hashing. OpenSSL offers it only as a one-shot
  // call, so the data must be one contiguous buffer.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return Fail(error, "the signature check cannot start");
  }
  const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature), kSignatureSize,
                                  reinterpret_cast<const unsigned char*>(data), size);
  // A mismatch gives 0 and other errors may be negative, so anything but 1 is a refusal.
  if (rc != 1) return Fail(error, "the signature does not verify");
  return true;
}

std::string KeyIdOfRaw(const std::string& key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  // The id is the first 8 raw bytes of the SHA-256, not hex text, and may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), 8);
}

}  // namespace

std::string TrailerKeyId(const std::string& publicKeyBase64) {
  std::string key;
  if (!DecodeKey(publicKeyBase64, &key)) return "";
  return KeyIdOfRaw(key);
}

bool VerifyTrailerBytes(const std::string& bytes, const std::string& publicKeyBase64, std::uint64_t* payloadSize,
                        std::string* error, std::uint32_t* statedUpdateId) {
  std::string key;
  if (!DecodeKey(publicKeyBase64, &key)) return Fail(error, "the public key is not a base64 Ed25519 key");
  if (bytes.size() < kTrailerSize) return Fail(error, "the package has no signature trailer");
  // The magic is the last 8 bytes and decides the form, and with it how much is cut off as
  // trailer.
  const std::string magic = bytes.substr(bytes.size() - 8);
  const bool statesUpdate = magic == kUpdateTrailerMagic;
  if (!statesUpdate && magic != kTrailerMagic) return Fail(error, "the package has no signature trailer");
  const std::size_t trailerSize = statesUpdate ? kUpdateTrailerSize : kTrailerSize;
  if (bytes.size() < trailerSize) return Fail(error, "the package has no signature trailer");
  // What the signature covers: the payload; in the second form the stated update id and the
  // magic too, so that neither form's signature passes for the other's.
  const std::size_t signedSize = bytes.size() - kTrailerSize;
  // In the second form the update id lies between payload and signedSize: it is signed but not
  // part of the payload.
  const std::size_t payload = bytes.size() - trailerSize;
  const char* trailer = bytes.data() + signedSize;
  // The signature comes first in the trailer and the key id right after it. This comparison gives
  // a clearer message for a wrong key; acceptance still depends on the check below.
  if (std::string(trailer + kSignatureSize, 8) != KeyIdOfRaw(key)) {
    return Fail(error, "the package is signed by another key");
  }
  if (statesUpdate) {
    const std::string message = bytes.substr(0, signedSize) + kUpdateTrailerMagic;
    if (!VerifyRaw(key, trailer, message.data(), message.size(), error)) return false;
  } else if (!VerifyRaw(key, trailer, bytes.data(), signedSize, error)) {
    return false;
  }
  std::uint32_t stated = 0;
  if (statesUpdate) {
    // The id is stored lowest byte first: 02 01 00 00 gives 258. The cast keeps bytes from 0x80 up
    // from being sign-extended. The first form reports 0.
    for (int i = 3; i >= 0; --i) stated = (stated << 8) | static_cast<unsigned char>(bytes[payload + i]);
  }
  if (payloadSize != nullptr) *payloadSize = payload;
  if (statedUpdateId != nullptr) *statedUpdateId = stated;
  return true;
}

bool VerifyTrailerSignature(const std::string& filePath, const std::string& publicKeyBase64, std::uint64_t* payloadSize,
                            std::string* error, std::uint32_t* statedUpdateId) {
  std::string data;
  if (!ReadFile(filePath, &data, 0)) return Fail(error, "the file cannot be read");
  return VerifyTrailerBytes(data, publicKeyBase64, payloadSize, error, statedUpdateId);
}

bool VerifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                         const std::string& publicKeyBase64, std::string* error) {
  std::string key;
  if (!DecodeKey(publicKeyBase64, &key)) return Fail(error, "the public key is not a base64 Ed25519 key");
  std::string signature;
  if (!ReadFile(signaturePath, &signature, kMaxSignatureFile)) return Fail(error, "the signature cannot be read");
  // A file of exactly 64 bytes is taken as the raw signature. Base64 of 64 bytes needs 88
  // characters, so the two cannot be mistaken for each other.
  if (signature.size() != kSignatureSize) {
    std::string decoded;
    if (!Base64Decode(Trimmed(signature), &decoded) || decoded.size() != kSignatureSize) {
      return Fail(error, "the signature is malformed");
    }
    signature = std::move(decoded);
  }
  std::string data;
  if (!ReadFile(filePath, &data, 0)) return Fail(error, "the file cannot be read");
  return VerifyRaw(key, signature.data(), data.data(), data.size(), error);
}

}  // namespace secret
