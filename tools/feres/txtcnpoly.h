#pragma once
// Compiler of the paper-text front end's polyphone rules (section layout in
// engine/text/txtfe/cn_poly.h) from their written form (UTF-8):
//
//   key 长 chang2 zhang3             a one-character key and its candidate readings
//   key 还是 hai2|huan2 shi4         a two-character key: a list per character, | inside a list
//   rule 200 chang2 : word -1 0 很 太   a rule: score, candidate (for a two-character key one per
//                                     character, "a/b"), optional "pos=L" (the tag it scores),
//                                     then one or two conditions separated by ";"
// A condition: an operation (empty, any, tag, notag, word, noword, char, nochar), the window's
// start (a signed offset from the current word, or "@N": N from the word where the first
// condition matched), its width (signed), then the operands (tag letters as one word, texts or
// characters). '#' starts a comment line.
#include <cstdint>
#include <string>
#include <vector>

namespace feres {

bool txtcn_poly_bytes(const std::string& utf8_text, std::vector<std::uint8_t>& out, std::string& error);
bool txtcn_poly_build(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace feres
