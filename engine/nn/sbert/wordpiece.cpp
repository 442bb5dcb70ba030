/*
 * Turns UTF-8 text into vocabulary ids in two stages: basic_words walks the code points, dropping,
 * splitting and folding them, and word_pieces covers each resulting word with vocabulary entries.
 * load must succeed first, since it fills the token list, its reverse map and the special ids that
 * the const methods read. The second stage decodes each word again so that pieces are cut between
 * characters and not inside one. encode and pieces share both stages and differ only in what they
 * return.
 */
#include "engine/nn/sbert/wordpiece.h"

#include <fstream>

namespace sbert {

namespace {

// U+00C0-U+017F lowered and without their accents (as UTF-8).
const char* const k_latin_folded[0x180 - 0xC0] = {
    "a", "a", "a", "a", "a", "a", "\xc3\xa6", "c", "e", "e", "e", "e",
    "i", "i", "i", "i", "\xc3\xb0", "n", "o", "o", "o", "o", "o", "\xc3\x97",
    "\xc3\xb8", "u", "u", "u", "u", "y", "\xc3\xbe", "\xc3\x9f", "a", "a", "a", "a",
    "a", "a", "\xc3\xa6", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "\xc3\xb0", "n", "o", "o", "o", "o", "o", "\xc3\xb7", "\xc3\xb8", "u", "u", "u",
    "u", "y", "\xc3\xbe", "y", "a", "a", "a", "a", "a", "a", "c", "c",
    "c", "c", "c", "c", "c", "c", "d", "d", "\xc4\x91", "\xc4\x91", "e", "e",
    "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    "g", "g", "g", "g", "h", "h", "\xc4\xa7", "\xc4\xa7", "i", "i", "i", "i",
    "i", "i", "i", "i", "i", "\xc4\xb1", "\xc4\xb3", "\xc4\xb3", "j", "j", "k", "k",
    "\xc4\xb8", "l", "l", "l", "l", "l", "l", "\xc5\x80", "\xc5\x80", "\xc5\x82", "\xc5\x82", "n",
    "n", "n", "n", "n", "n", "\xc5\x89", "\xc5\x8b", "\xc5\x8b", "o", "o", "o", "o",
    "o", "o", "\xc5\x93", "\xc5\x93", "r", "r", "r", "r", "r", "r", "s", "s",
    "s", "s", "s", "s", "s", "s", "t", "t", "t", "t", "\xc5\xa7", "\xc5\xa7",
    "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u",
    "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "\xc5\xbf",
};

constexpr std::size_t k_max_word_chars = 100;

// The next code point of s from *at (advanced); an invalid byte is U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t* at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(*at);
  int extra = 0;
  char32_t cp = 0;
  if (b < 0x80) {
    ++*at;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    ++*at;
    return 0xFFFD;
  }
  if (*at + extra >= s.size()) {  // cut short
    ++*at;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    // Only the lead byte is skipped when a continuation byte is missing, so the byte that broke
    // the sequence is decoded afresh: in C3 41 the C3 gives U+FFFD and the 41 is still read as
    // "A".
    if ((byte(*at + k) & 0xC0) != 0x80) {
      ++*at;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 0x03, which becomes 0xC0 and then,
    // with 0x29, U+00E9.
    cp = (cp << 6) | (byte(*at + k) & 0x3F);
  }
  *at += static_cast<std::size_t>(extra) + 1;
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  // least is indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80 a
  // two-byte form must reach, and is refused; the whole sequence has been consumed by then.
  if (cp < least[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
  return cp;
}

// The inverse of next_code_point for the characters it accepts; the branch limits are the values
// in its least table.
void append_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_blank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Control and format characters, dropped (tab and line ends are blanks).
bool is_dropped(char32_t c) {
  // U+FFFD is also what next_code_point returns for invalid bytes. They vanish without ending the
  // word, so "a", a stray FF and "b" become "ab".
  if (c == 0 || c == 0xFFFD) return true;
  if (c == '\t' || c == '\n' || c == '\r') return false;
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// ASCII's non-letters and non-digits, and the punctuation blocks a text may carry.
bool is_punctuation(char32_t c) {
  if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) return true;
  return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
         (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) || c == 0x30FB ||
         (c >= 0xFF01 && c <= 0xFF03) || (c >= 0xFF05 && c <= 0xFF0A) || (c >= 0xFF0C && c <= 0xFF0F) ||
         c == 0xFF1A || c == 0xFF1B || c == 0xFF1F || c == 0xFF20 || (c >= 0xFF3B && c <= 0xFF3D) || c == 0xFF3F ||
         c == 0xFF5B || c == 0xFF5D || (c >= 0xFF5F && c <= 0xFF65);
}

// Kana and Hangul lie outside these ranges, so they stay joined in words and are left to
// word_pieces to cut.
bool is_cjk(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
         (c >= 0x2A700 && c <= 0x2B81F) || (c >= 0x2B820 && c <= 0x2CEAF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x2F800 && c <= 0x2FA1F);
}

// Combining marks (accents written apart), dropped with the accents of an uncased model.
bool is_combining(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

// A file that cannot be opened leaves an earlier vocabulary in place, but a later failure leaves
// the new one partly filled, so the object must not be used after false.
bool wordpiece::load(const std::string& vocab_path, bool lower_case, std::string* error) {
  std::ifstream in(vocab_path, std::ios::binary);
  if (!in) {
    *error = vocab_path + ": cannot be read";
    return false;
  }
  tokens_.clear();
  ids_.clear();
  lower_case_ = lower_case;
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends must give the same tokens as files with LF, or no lookup would
    // match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const int id = static_cast<int>(tokens_.size());
    // A duplicate would break the one-to-one match between ids_ and tokens_. An empty line counts
    // as a token and takes an id, since skipping it would shift the ids after it.
    if (!ids_.emplace(line, id).second) {
      *error = vocab_path + ": line " + std::to_string(id + 1) + " repeats the token \"" + line + "\"";
      return false;
    }
    tokens_.push_back(line);
  }
  if (tokens_.empty()) {
    *error = vocab_path + ": no tokens";
    return false;
  }
  cls_ = id_of("[CLS]");
  sep_ = id_of("[SEP]");
  unk_ = id_of("[UNK]");
  pad_ = id_of("[PAD]");
  // A missing token has left -1 in its member. Refusing here guarantees that all four ids are
  // valid indexes after a successful load.
  for (const char* need : {"[CLS]", "[SEP]", "[UNK]", "[PAD]"}) {
    if (id_of(need) < 0) {
      *error = vocab_path + ": no token " + need;
      return false;
    }
  }
  return true;
}

int wordpiece::id_of(const std::string& token) const {
  const auto it = ids_.find(token);
  return it == ids_.end() ? -1 : it->second;
}

std::vector<std::string> wordpiece::basic_words(const std::string& text) const {
  std::vector<std::string> words;
  std::string word;
  // Empty words are not stored, so runs of blanks add nothing. The clear gives the moved-from
  // string a known state before it is filled again.
  const auto end_word = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = next_code_point(text, &at);
    // Must come before the blank and punctuation tests: a dropped character neither ends a word
    // nor joins it.
    if (is_dropped(c)) continue;
    if (is_blank(c)) {
      end_word();
      continue;
    }
    // The mark closes the word before it and stands alone: "Don't" in an uncased model becomes
    // "don", "'" and "t".
    if (is_punctuation(c) || is_cjk(c)) {
      end_word();
      std::string one;
      append_utf8(c, &one);
      words.push_back(std::move(one));
      continue;
    }
    if (lower_case_) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (is_combining(c)) continue;
      // U+00C9 takes entry 9, "e"; written as "E" followed by U+0301 it gives the same "e",
      // because the mark was skipped above. A cased model passes over this block and keeps accents
      // and marks.
      if (c >= 0xC0 && c < 0x180) {
        word += k_latin_folded[c - 0xC0];
        continue;
      }
    }
    append_utf8(c, &word);
  }
  // Text that does not end in a blank or a mark still has its last word pending here.
  end_word();
  return words;
}

void wordpiece::word_pieces(const std::string& word, std::vector<int>* out) const {
  // Characters of the word: at most k_max_word_chars, else the whole word is unknown.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < word.size();) {
    starts.push_back(at);
    next_code_point(word, &at);
  }
  if (starts.size() > k_max_word_chars) {
    out->push_back(unk_);
    return;
  }
  // The end offset closes the list, so starts[to] is valid for a piece that reaches the end of the
  // word and starts.size() - 1 is the number of characters.
  starts.push_back(word.size());
  std::vector<int> found;
  std::size_t from = 0;  // index into starts
  while (from + 1 < starts.size()) {
    int id = -1;
    // The longest candidate is tried first and shortened by one character at a time. With "play"
    // and "##ing" in the vocabulary, "playing" goes from 7 characters down to 4, then continues at
    // 4 and matches "##ing".
    std::size_t to = starts.size() - 1;
    for (; to > from; --to) {
      std::string piece = word.substr(starts[from], starts[to] - starts[from]);
      if (from > 0) piece = "##" + piece;
      id = id_of(piece);
      if (id >= 0) break;
    }
    // One uncovered position makes the whole word a single unknown id. The pieces so far sit in
    // found and not in out, so they are discarded, and no shorter earlier piece is tried.
    if (id < 0) {
      out->push_back(unk_);
      return;
    }
    found.push_back(id);
    from = to;
  }
  out->insert(out->end(), found.begin(), found.end());
}

std::vector<std::string> wordpiece::pieces(const std::string& text) const {
  std::vector<int> ids;
  for (const std::string& w : basic_words(text)) word_pieces(w, &ids);
  std::vector<std::string> out;
  out.reserve(ids.size());
  // token() indexes without a range check; these ids are valid because word_pieces yields only ids
  // from the vocabulary or unk_.
  for (int id : ids) out.push_back(token(id));
  return out;
}

std::vector<int> wordpiece::encode(const std::string& text, std::size_t max_tokens) const {
  std::vector<int> ids{cls_};
  for (const std::string& w : basic_words(text)) word_pieces(w, &ids);
  // Leaves room for [CLS] and [SEP], and keeps max_tokens - 1 from wrapping round at 0. With a
  // limit of 6 and 8 pieces, the 9 ids are cut to 5 and [SEP] makes 6.
  if (max_tokens < 2) max_tokens = 2;
  if (ids.size() > max_tokens - 1) ids.resize(max_tokens - 1);
  ids.push_back(sep_);
  return ids;
}

}  // namespace sbert
