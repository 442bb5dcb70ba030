/*
 * Turns phone names of HMM dictionaries into strings of one-byte codes and back, using two lookups
 * filled from one constant name table. Encoding cuts a name into phones and finds each by name;
 * decoding finds each byte by code and puts separators back by position. Both build their result
 * in a separate string and assign it last, so a string with an unknown phone or byte keeps its old
 * content.
 */
#include "engine/res/acoustic/phone_codes.h"

#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "engine/res/smallres/registration.h"

namespace sres {

namespace {

// Built when the library is loaded, from the constant table.
struct code_maps {
  std::map<unsigned char, int> by_code;
  std::map<std::string, int> by_name;
  code_maps() {
    for (int id = 0; id < k_phone_count; ++id) {
      // With 253 names the codes run from 1 to 253, so the last one still fits the byte key.
      by_code[static_cast<unsigned char>(id + 1)] = id;
      by_name[phone_names[id]] = id;
    }
  }
};
const code_maps k_code_maps;

}  // namespace

const char* const* const g_PhoneNames = phone_names;
const std::map<unsigned char, int>& g_PhoneCodeToId = k_code_maps.by_code;
const std::map<std::string, int>& g_PhoneNameToId = k_code_maps.by_name;

namespace {

// Cuts at "+" and "-", dropping empty pieces; two pieces whose second begins with a digit are
// one name ("sil+1" stays whole).
std::vector<std::string> phone_pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '+' || c == '-') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  // No piece is empty, so out[1][0] can be read.
  if (out.size() == 2 && out[1][0] >= '0' && out[1][0] <= '9') return {text};
  return out;
}

int encode_one(std::string& text) {
  std::string codes;
  for (const std::string& name : phone_pieces(text)) {
    const auto at = g_PhoneNameToId.find(name);
    if (at == g_PhoneNameToId.end()) return scom::ret_code(scom::ec::res_data_conflict);
    codes.push_back(static_cast<char>(at->second + 1));
  }
  text = codes;
  return 0;
}

void decode_one(std::string& codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto at = g_PhoneCodeToId.find(static_cast<unsigned char>(codes[i]));
    if (at == g_PhoneCodeToId.end()) return;
    out += g_PhoneNames[at->second];
    if (codes.size() == 3 && i == 0) out += '-';
    if (codes.size() == 3 && i == 1) out += '+';
  }
  codes = out;
}

}  // namespace

int EncodePhoneString(std::string& first, std::string& second) {
  int rc = encode_one(first);
  if (rc != 0) return rc;
  // first already holds codes here, so the copy needs no encoding of its own.
  if (second.empty()) {
    second = first;
    return 0;
  }
  return encode_one(second);
}

int DecodePhoneString(std::string& first, std::string& second) {
  // The comparison has to come before decoding, which changes first.
  if (first == second) {
    decode_one(first);
    second = first;
    return 0;
  }
  decode_one(first);
  decode_one(second);
  return 0;
}

}  // namespace sres
