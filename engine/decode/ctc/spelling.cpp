#include "engine/decode/ctc/spelling.h"

#include <cstring>

namespace ctc {
namespace {

bool is_sentence_sign(char c) { return c != 0 && std::strchr(".,!?;:\"()[]", c) != nullptr; }

}  // namespace

speller::speller(const w2v::letter_set& letters) {
  id_.fill(-1);
  for (int c = 'a'; c <= 'z'; ++c) {
    // The set's case: the upper-case token first, the lower-case one when the set has only that.
    int id = letters.id_of(std::string(1, static_cast<char>(c - 'a' + 'A')));
    if (id < 0) id = letters.id_of(std::string(1, static_cast<char>(c)));
    id_[static_cast<unsigned char>(c)] = id;
    id_[static_cast<unsigned char>(c - 'a' + 'A')] = id;
  }
  id_[static_cast<unsigned char>('\'')] = letters.id_of("'");
}

spelling speller::spell(const std::string& word) const {
  spelling out;
  std::size_t b = 0, e = word.size();
  while (b < e && is_sentence_sign(word[b])) ++b;
  while (e > b && is_sentence_sign(word[e - 1])) --e;
  bool part_open = false;
  for (std::size_t i = b; i < e; ++i) {
    const char c = word[i];
    if (c == '-') {
      part_open = false;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != '\'') return spelling{};
    const int id = id_[static_cast<unsigned char>(c)];
    if (id < 0) {
      if (letter) return spelling{};
      continue;  // an apostrophe the set does not write
    }
    if (!part_open) {
      out.part_starts.push_back(static_cast<int>(out.tokens.size()));
      out.part_keys.emplace_back();
      part_open = true;
    }
    out.tokens.push_back(id);
    out.part_keys.back().push_back(letter ? static_cast<char>(c | 0x20) : c);
  }
  out.ok = !out.tokens.empty();
  if (!out.ok) return spelling{};
  return out;
}

std::string fold_key(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

}  // namespace ctc
