#pragma once
// Detached Ed25519 signatures of files: a downloaded program is trusted only when the signature
// that came with it was made by the key the installation names.
//
// The public key is the standard base64 text of the raw 32-byte Ed25519 key; the signature file
// holds the raw 64-byte signature or its base64 text (surrounding white space ignored). The whole
// file is what is signed.
#include <cstdint>
#include <string>

#include "platform/base/export.h"

namespace secret {

// True only when the key decodes to 32 bytes, the signature file holds a well-formed signature
// and it verifies over the file's bytes. Every other case (missing or unreadable file or
// signature, malformed key, wrong key, altered file) is false with a message in *error.
VEK_EXPORT bool VerifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                                    const std::string& publicKeyBase64, std::string* error = nullptr);

// Signed packages carry their signature in a trailer after the payload: the 64-byte signature over
// the payload, the 8-byte id of the signing key (the first 8 bytes of the SHA-256 of its raw
// public key) and the magic "VEKPKG01".
constexpr std::size_t kTrailerSize = 64 + 8 + 8;
constexpr const char* kTrailerMagic = "VEKPKG01";

// An update package also states, under its signature, the update id it installs: the payload,
// that id (4 bytes, little-endian), the 64-byte signature over payload, id and magic, the key id
// and the magic "VEKPKG02". A package of the first form states no update id.
constexpr std::size_t kUpdateTrailerSize = 4 + kTrailerSize;
constexpr const char* kUpdateTrailerMagic = "VEKPKG02";

// The key id a trailer names for a public key; empty when the key is malformed.
VEK_EXPORT std::string TrailerKeyId(const std::string& publicKeyBase64);
// True only when the file ends in a well-formed trailer naming this key and its signature verifies
// over what it signs; *payloadSize is then the payload's length (the file's bytes before the
// trailer) and *statedUpdateId the update id the signed part states (0 for the first form).
// Every other case is false with a message in *error and nothing else set.
VEK_EXPORT bool VerifyTrailerSignature(const std::string& filePath, const std::string& publicKeyBase64,
                                       std::uint64_t* payloadSize, std::string* error = nullptr,
                                       std::uint32_t* statedUpdateId = nullptr);
// The check of a trailer over bytes in memory (the parse of VerifyTrailerSignature).
VEK_EXPORT bool VerifyTrailerBytes(const std::string& bytes, const std::string& publicKeyBase64,
                                   std::uint64_t* payloadSize, std::string* error = nullptr,
                                   std::uint32_t* statedUpdateId = nullptr);

}  // namespace secret
