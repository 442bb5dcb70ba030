#pragma once
// Line and piece cutting of the list elements (no length limit on a piece).
#include <string>
#include <vector>

namespace textproc {

// Pieces of text between the bytes sep; empty pieces are left out when drop_empty.
inline std::vector<std::string> split_keep(const std::string& text, char sep, bool drop_empty) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = text.find(sep, start);
    std::string piece = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (!drop_empty || !piece.empty()) out.push_back(std::move(piece));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return out;
}

inline void to_lower_ascii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace textproc
