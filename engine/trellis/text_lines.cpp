#include "engine/trellis/text_lines.h"

#include <stdio.h>
#include <stdlib.h>

namespace trellisres {

namespace {
inline bool is_trim_byte(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

std::string_view trim_line(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_trim_byte(s[b])) ++b;
  while (e > b && is_trim_byte(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void split_tokens(std::string_view text, std::string_view seps, std::vector<std::string_view>& out) {
  out.clear();
  bool table[256] = {};
  for (char c : seps) table[static_cast<unsigned char>(c)] = true;
  std::size_t start = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n && !table[static_cast<unsigned char>(text[i])]) continue;
    std::string_view piece = trim_line(text.substr(start, i - start));
    if (!piece.empty()) out.push_back(piece.substr(0, kTokenMax));
    start = i + 1;
  }
}

StreamLines::~StreamLines() { ::free(buf_); }

bool StreamLines::next(std::string_view& line) {
  ssize_t n = ::getline(&buf_, &cap_, f_);
  if (n < 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  if (len > 0 && buf_[len - 1] == '\n') --len;
  line = std::string_view(buf_, len);
  return true;
}

bool StreamLines::error() const { return std::ferror(f_) != 0; }

long StreamLines::tell() const { return std::ftell(f_); }

bool StreamLines::seek(long pos) { return std::fseek(f_, pos, SEEK_SET) == 0; }

}  // namespace trellisres
