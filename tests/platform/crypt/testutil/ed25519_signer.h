#pragma once
// Test-only: a fresh Ed25519 key pair that signs texts, with its public key in the form the
// installation setting holds (base64 of the raw 32 bytes).
#include <openssl/evp.h>

#include <string>

#include "platform/crypt/protect.h"
#include "platform/crypt/signature.h"

namespace testutil {

class Ed25519Signer {
 public:
  Ed25519Signer() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &pkey_);
    EVP_PKEY_CTX_free(ctx);
  }
  ~Ed25519Signer() { EVP_PKEY_free(pkey_); }
  Ed25519Signer(const Ed25519Signer&) = delete;
  Ed25519Signer& operator=(const Ed25519Signer&) = delete;

  std::string PublicKey() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(pkey_, raw, &size);
    return secret::Base64Encode(std::string(reinterpret_cast<char*>(raw), size));
  }
  // The raw 64-byte signature of the data.
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey_);
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), size);
  }

  // The payload with its signature trailer (signature, key id, magic).
  std::string SignPackage(const std::string& payload) const {
    return payload + Sign(payload) + secret::TrailerKeyId(PublicKey()) + secret::kTrailerMagic;
  }
  // An update package: the payload and the update id it installs, both under the signature
  // (with the magic).
  std::string SignUpdatePackage(const std::string& payload, std::uint32_t updateId) const {
    std::string signedPart = payload;
    for (int i = 0; i < 4; ++i) signedPart.push_back(static_cast<char>((updateId >> (8 * i)) & 0xFF));
    return signedPart + Sign(signedPart + secret::kUpdateTrailerMagic) + secret::TrailerKeyId(PublicKey()) +
           secret::kUpdateTrailerMagic;
  }

 private:
  EVP_PKEY* pkey_ = nullptr;
};

}  // namespace testutil
