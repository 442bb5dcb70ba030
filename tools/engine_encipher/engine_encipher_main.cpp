// engine_encipher: enciphers a configuration unit or a paper for the engine.
//   engine_encipher --unit|--paper [--key HEX32] <input> <output>
// Without --key the installation's default key of the kind is used.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/framework/cipher.h"
#include "engine/framework/cipher_keys.h"
#include "tools/engine_encipher/encipher.h"

// Exit codes: 2 for a wrong command line or key, 1 for an input that cannot be read or enciphered
// or an output that cannot be written, 0 on success.
int main(int argc, char** argv) {
  // Stays negative until a kind is named; if both are given, the later one wins.
  int trailer = -1;
  std::string key_hex, in, out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unit") == 0) {
      trailer = decrypt_integrality::k_trailer_digest;
    } else if (std::strcmp(argv[i], "--paper") == 0) {
      trailer = decrypt_integrality::k_trailer_length;
    } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      key_hex = argv[++i];
    } else if (in.empty()) {
      in = argv[i];
    } else if (out.empty()) {
      out = argv[i];
    } else {
      // A third path empties the first, which sends the run into the usage message below.
      in.clear();
      break;
    }
  }
  if (trailer < 0 || in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: engine_encipher --unit|--paper [--key HEX32] <input> <output>\n");
    return 2;
  }
  // The trailer stands for the kind here: digest means a unit, length a paper.
  if (key_hex.empty())
    key_hex = trailer == decrypt_integrality::k_trailer_digest ? cfg::k_unit_key_default : cfg::k_paper_key_default;
  unsigned char key[16];
  if (!decrypt_integrality::parse_key(key_hex, key)) {
    std::fprintf(stderr, "engine_encipher: the key must be 32 hexadecimal characters\n");
    return 2;
  }
  std::ifstream src(in, std::ios::binary);
  if (!src) {
    std::fprintf(stderr, "engine_encipher: cannot read %s\n", in.c_str());
    return 1;
  }
  // The extra parentheses keep this from being read as a function declaration.
  std::string text((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
  std::string enc;
  // Fails only for an empty paper; an empty unit is enciphered as its digest.
  if (!encipher_text(text, key, trailer, &enc)) {
    std::fprintf(stderr, "engine_encipher: %s is empty\n", in.c_str());
    return 1;
  }
  // Opened only now, so a refused key or input leaves an existing output file untouched.
  std::ofstream dst(out, std::ios::binary | std::ios::trunc);
  dst.write(enc.data(), static_cast<std::streamsize>(enc.size()));
  if (!dst) {
    std::fprintf(stderr, "engine_encipher: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
