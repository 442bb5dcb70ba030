/*
 * Turns a file's product version into dotted text and copies it into a caller's buffer; for
 * example "5, 1, 0" becomes "5.1.0".
 */
#include "engine/text/txtfe/version_text.h"

#include "engine/framework/version.h"

namespace txtfe {

std::string dotted_version(const std::string& text) {
  std::string dotted;
  for (char c : text) {
    if (c == ' ') continue;
    dotted += c == ',' ? '.' : c;
  }
  return dotted;
}

std::string product_version_text(const char* path) { return dotted_version(scom::product_version(path)); }

char* product_version_dotted(char* out, std::size_t capacity, const char* path) {
  if (out == nullptr || capacity == 0) return out;
  const std::string dotted = product_version_text(path);
  // With a capacity of 1 no text is copied and only the zero is written.
  const std::size_t n = dotted.size() < capacity - 1 ? dotted.size() : capacity - 1;
  std::memcpy(out, dotted.data(), n);
  out[n] = 0;
  return out;
}

}  // namespace txtfe
