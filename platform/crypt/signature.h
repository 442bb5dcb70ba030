#pragma once
// Detached Ed25519 signatures of files: a downloaded program is trusted only when the signature
// that came with it was made by the key the installation names.
//
// The public key is the standard base64 text of the raw 32-byte Ed25519 key; the signature file
// holds the raw 64-byte signature or its base64 text (surrounding white space ignored). The whole
// file is what is signed.
#include <string>

#include "platform/export.h"

namespace secret {

// True only when the key decodes to 32 bytes, the signature file holds a well-formed signature
// and it verifies over the file's bytes. Every other case (missing or unreadable file or
// signature, malformed key, wrong key, altered file) is false with a message in *error.
VEK_EXPORT bool VerifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                                    const std::string& publicKeyBase64, std::string* error = nullptr);

}  // namespace secret
