#pragma once
// Tests and benchmarks only: a text's words as the recognition writes them.
#include <cctype>
#include <string>
#include <vector>

namespace trc_test {

// The words of a text as the recognition writes them: lower case, punctuation left out.
inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

}  // namespace trc_test
