#pragma once
// Encodings of the service's wire format, written independently of the client's own helpers so
// that the fake checks the client rather than agreeing with it. Base64 is the suite's one codec
// (platform/crypt/base64.h, OpenSSL's block coder underneath).
#include <array>
#include <string>

struct cJSON;

namespace fake {

// The compact JSON text of the item, which is deleted ("" for none).
std::string PrintAndDelete(cJSON* item);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);

// The scramble table the suite ships for its ".cfg" files.
using CfgTable = std::array<unsigned char, 8>;
inline constexpr CfgTable kShippedCfgTable = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x4B, 0xE8, 0x06};
// A ".cfg" file as a deployment ships it: "W3Zla10=", then each character of base64(text) XOR
// table[position % 8] as two upper-case hexadecimal digits, a value below 16 filled with a blank
// (or a zero with zeroFill).
std::string ScrambledCfg(const std::string& text, const CfgTable& table = kShippedCfgTable, bool zeroFill = false);

}  // namespace fake
