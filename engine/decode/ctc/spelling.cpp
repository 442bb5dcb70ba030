/*
 * Turns paper words into the letter ids the aligner is given. spoken_form rewrites a word of
 * digits as hyphen-joined words, and speller::spell later cuts such a word at its hyphens into
 * parts. Both trim sentence signs from the ends in the same way. The character table is filled
 * once by the constructor and only read afterwards, so one speller can serve many words.
 */
#include "engine/decode/ctc/spelling.h"

#include <cstring>
#include <string>
#include <vector>

namespace ctc {
namespace {

// strchr also finds the string's terminator, so without the test for 0 a zero byte in a word would
// pass as a sign.
bool is_sentence_sign(char c) { return c != 0 && std::strchr(".,!?;:\"()[]", c) != nullptr; }

// The words of n (below a million), as a reader says them, one a vector entry.
void number_words(long n, std::vector<std::string>* out) {
  static const char* const ones[20] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const tens[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
  // The thousands are said by a recursive call: 21305 gives "twenty one", "thousand", then goes on
  // with 305 as "three hundred five". The early returns on a zero remainder keep 2000 from ending
  // in "zero", while 0 itself still gets its name.
  if (n >= 1000) {
    number_words(n / 1000, out);
    out->emplace_back("thousand");
    if (n % 1000 == 0) return;
    n %= 1000;
  }
  if (n >= 100) {
    out->emplace_back(ones[n / 100]);
    out->emplace_back("hundred");
    if (n % 100 == 0) return;
    n %= 100;
  }
  if (n < 20) {
    out->emplace_back(ones[n]);
    return;
  }
  out->emplace_back(tens[n / 10]);
  if (n % 10) out->emplace_back(ones[n % 10]);
}

}  // namespace

std::string spoken_form(const std::string& word, const std::string& paper_reading) {
  std::size_t b = 0, e = word.size();
  while (b < e && is_sentence_sign(word[b])) ++b;
  while (e > b && is_sentence_sign(word[e - 1])) --e;
  // A word of signs alone comes back with its signs, not as an empty string.
  if (b == e) return word;
  for (std::size_t i = b; i < e; ++i)
    if (word[i] < '0' || word[i] > '9') return word;
  std::vector<std::string> said;
  std::string piece;
  // The added space closes the last word, which would otherwise stay in piece and be lost.
  for (char c : paper_reading + " ") {
    if (c == ' ' || c == '\t' || c == '|') {
      if (!piece.empty()) said.push_back(piece);
      piece.clear();
      if (c == '|') break;  // the first of the readings
    } else {
      piece += c;
    }
  }
  if (said.empty()) {
    const std::string digits = word.substr(b, e - b);
    // Six digits keep the value below a million, as number_words needs. Leading zeros count
    // towards the six but are not said: "007" gives "seven".
    if (digits.size() > 6) return word;
    number_words(std::stol(digits), &said);
  }
  std::string out;
  for (const std::string& w : said) out += (out.empty() ? "" : "-") + w;
  return out;
}

speller::speller(const w2v::letter_set& letters) {
  id_.fill(-1);
  for (int c = 'a'; c <= 'z'; ++c) {
    // The set's case: the upper-case token first, the lower-case one when the set has only that.
    int id = letters.id_of(std::string(1, static_cast<char>(c - 'a' + 'A')));
    // Both cases of a letter get the same id, so the word's own case never matters.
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
  // A part opens at its first kept letter, not at the hyphen, so leading or doubled hyphens make
  // no empty part. "twenty-one" gives part_starts 0 and 6.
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
  // A word of nothing but hyphens or skipped apostrophes ends here without tokens and counts as
  // unspelt.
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
