#pragma once
// Protection of secrets at rest (tokens, passwords, stored credentials) for the current user.
//
// A secret is sealed with AES-256-GCM under a per-user key. The key is 32 random bytes in the
// file "protect.key" of the key folder, created on first use with mode 0600; a key file that is
// not a regular file owned by the user, or that the group or others may read or write, is
// refused with an error and left as it is. Without another user's key file a blob cannot be
// opened, which stands for the system's per-user protection.
//
// Blob (binary):  magic "VkDP" | version 1 | 0 | nonce (12) | ciphertext | tag (16)
//                 (the 6 header bytes are authenticated with the ciphertext)
// Text form:      the standard base64 of the blob (version 1 texts start with kTextPrefix); a
//                 stored text is protected when it decodes to bytes that start with the magic,
//                 otherwise it is a legacy plain value.
//
// Failures answer an empty value and a message; messages never contain the secret.
// (The namespace is not "crypt": <unistd.h> declares a global function of that name.)
#include <string>

#include "platform/crypt/base64.h"  // the text form is base64
#include "platform/base/export.h"

namespace secret {

// Base64 text of the 6 header bytes of version 1: the start of every protected text it writes.
inline constexpr const char* kTextPrefix = "VmtEUAEA";

// Key folder: set explicitly (tests do), else the user's data folder of the suite.
// An empty path returns to the default.
VEK_EXPORT void SetKeyFolder(const std::string& folder);
VEK_EXPORT std::string KeyFolder();

// Binary form. Protect creates the key on first use; it answers an empty blob on failure.
VEK_EXPORT std::string Protect(const std::string& plain, std::string* error = nullptr);
VEK_EXPORT bool Unprotect(const std::string& blob, std::string* plain, std::string* error = nullptr);
VEK_EXPORT bool IsProtected(const std::string& blob);

// Frees the calling thread's state of the crypto library (its random generator), which the
// library otherwise frees only when the thread ends. For long-lived pool threads at the end of
// a job; the next use builds it again.
VEK_EXPORT void ReleaseThreadState();

// Text form, for text columns and files.
VEK_EXPORT std::string ProtectText(const std::string& plain, std::string* error = nullptr);
VEK_EXPORT bool UnprotectText(const std::string& text, std::string* plain, std::string* error = nullptr);
VEK_EXPORT bool IsProtectedText(const std::string& text);

// Reading a stored value: a protected value (text or binary form) is opened, answering empty
// with an error when that fails; any other value is legacy plain text and comes back unchanged.
VEK_EXPORT std::string UnprotectOrPlain(const std::string& stored, std::string* error = nullptr);

}  // namespace secret
