#pragma once
// Tests only: the error marks of an engine result XML, read as plain text (the element and
// attribute layout the output module writes).
#include <cstdlib>
#include <map>
#include <string>

namespace evalhost_test {

// Each word element's "werr_msg" by its content (-1 where the word has none; a word read twice
// keeps its last element's).
inline std::map<std::string, int> word_marks(const std::string& xml) {
  std::map<std::string, int> out;
  for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    const std::size_t c = tag.find(" content=\"");
    if (c == std::string::npos) continue;
    const std::string content = tag.substr(c + 10, tag.find('"', c + 10) - c - 10);
    const std::size_t m = tag.find(" werr_msg=\"");
    out[content] = m == std::string::npos ? -1 : std::atoi(tag.c_str() + m + 11);
  }
  return out;
}

}  // namespace evalhost_test
