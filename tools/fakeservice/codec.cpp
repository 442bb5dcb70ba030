/*
 * Turns JSON trees, digests and configuration text into the strings the fake service sends, each
 * function working on its arguments alone.
 */
#include "tools/fakeservice/codec.h"

#include <cjson/cJSON.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/crypt/base64.h"

namespace fake {

// Takes ownership of the item, so the caller must not use it afterwards. A failed print also gives
// "".
std::string PrintAndDelete(cJSON* item) {
  if (item == nullptr) return "";
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(item);
  return out;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string ScrambledCfg(const std::string& text, const CfgTable& table, bool zeroFill) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string base64 = secret::Base64Encode(text);
  std::string out = "W3Zla10=";
  for (size_t i = 0; i < base64.size(); ++i) {
    // The table position counts from the first base64 character, not from the prefix. A value of
    // 63 is written "3F", and 13 is written " D", or "0D" with zeroFill.
    const unsigned value = static_cast<unsigned char>(base64[i]) ^ table[i % table.size()];
    out += value < 16 ? (zeroFill ? '0' : ' ') : kHex[value >> 4];
    out += kHex[value & 15];
  }
  return out;
}

}  // namespace fake
