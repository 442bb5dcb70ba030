#pragma once
// Encodings of the service's wire format, written independently of the client's own helpers so
// that the fake checks the client rather than agreeing with it.
#include <string>

namespace fake {

// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string Base64Encode(const std::string& bytes);
// Strict: false for characters outside the alphabet, a length that is not a multiple of four or
// misplaced padding.
bool Base64Decode(const std::string& text, std::string* bytes);
// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);

}  // namespace fake
