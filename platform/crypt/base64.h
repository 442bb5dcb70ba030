#pragma once
// The suite's one base64 codec: standard base64 (RFC 4648 alphabet, "=" fill, no line breaks
// written), over OpenSSL's EVP block coder.
//
//  - Base64Decode is strict: it refuses a length that is not a multiple of four, a character
//    outside the alphabet and a misplaced fill (anywhere but the last one or two characters).
//  - Base64DecodeLenient reads base64 as files, pages and older peers write it: leading tabs
//    and blanks are skipped; while at least four characters remain, trailing tabs, blanks, line
//    ends and "-" are dropped; the decoding ends with the first group that holds a "=" (two
//    characters of it at least come before the fill). A byte of 0x80 or more, a remaining length
//    that is not a multiple of four, a character outside the alphabet or a fill after fewer than
//    two characters of its group refuse the text.
// On a refusal the output is empty.
#include <string>

#include "platform/base/export.h"

namespace secret {

VEK_EXPORT std::string Base64Encode(const std::string& bytes);
VEK_EXPORT bool Base64Decode(const std::string& text, std::string* bytes);
VEK_EXPORT bool Base64DecodeLenient(const std::string& text, std::string* bytes);

}  // namespace secret
