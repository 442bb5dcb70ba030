#pragma once
// Tests only: binary papers as the Trellis recognition reads them: the directory (the paper's size
// at byte 200, the entry count at 204, 72-byte entries from 208: a name NUL-terminated within 64
// bytes, the data's offset and size), the blocks after it, the new-words block of word and
// pronunciation pairs, and a trigram ARPA text cut down to its bigram model.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/textproc/seri_arrays.h"

namespace bin_paper {

using bytes = std::vector<char>;

struct entry {
  std::string name;
  bytes data;
};

inline void put_i32(bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline std::int32_t get_i32(const bytes& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The paper of the entries: the 208-byte head, the directory, then the entries' data in order;
// the size field holds the size of it all.
inline bytes make_paper(const std::vector<entry>& entries) {
  bytes paper(208 + 72 * entries.size(), '\0');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = 208 + 72 * i;
    std::memcpy(paper.data() + e, entries[i].name.c_str(), entries[i].name.size() + 1);
    put_i32(paper, e + 64, static_cast<std::int32_t>(paper.size()));
    put_i32(paper, e + 68, static_cast<std::int32_t>(entries[i].data.size()));
    paper.insert(paper.end(), entries[i].data.begin(), entries[i].data.end());
  }
  put_i32(paper, 200, static_cast<std::int32_t>(paper.size()));
  put_i32(paper, 204, static_cast<std::int32_t>(entries.size()));
  return paper;
}

// The serialised "NEW_WORDS" block of (word, pronunciations joined by "|") pairs.
inline bytes new_words_block(const std::vector<std::pair<std::string, std::string>>& words) {
  seri::str_pair_arr a;
  a.items = words;
  std::int32_t size = 0;
  a.get_serialize_size(&size);
  bytes out(static_cast<std::size_t>(size));
  a.serialize(out.data(), &size);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// An ARPA text without its trigrams: the bigram model of the same n-grams.
inline std::string bigram_of(const std::string& arpa) {
  std::string out;
  bool skip = false;
  for (std::size_t at = 0; at < arpa.size();) {
    std::size_t end = arpa.find('\n', at);
    if (end == std::string::npos) end = arpa.size();
    const std::string line = arpa.substr(at, end - at);
    at = end + 1;
    if (line.rfind("ngram 3=", 0) == 0) continue;
    if (line == "\\3-grams:") skip = true;
    if (line == "\\end\\") skip = false;
    if (!skip) out += line + "\n";
  }
  return out;
}

}  // namespace bin_paper
