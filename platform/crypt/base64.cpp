#include "platform/crypt/base64.h"

#include <openssl/evp.h>

#include <cstddef>

namespace secret {

namespace {

bool InAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes text already known to be whole groups of the alphabet with at most two fill
// characters at its end.
bool DecodeChecked(const std::string& text, std::string* bytes) {
  const std::size_t length = text.size();
  if (length == 0) return true;
  std::size_t fill = 0;
  while (fill < 2 && text[length - 1 - fill] == '=') ++fill;
  std::string out(length / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(length));
  if (n < static_cast<int>(fill)) return false;
  // The block coder decodes the fill as zero bits: its bytes are not part of the data.
  out.resize(static_cast<std::size_t>(n) - fill);
  if (bytes) *bytes = std::move(out);
  return true;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

bool Base64Decode(const std::string& text, std::string* bytes) {
  if (bytes) bytes->clear();
  const std::size_t n = text.size();
  if (n % 4 != 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (InAlphabet(c)) continue;
    // "=" only as the last character, or the last two.
    const bool fill = c == '=' && (i == n - 1 || (i == n - 2 && text[n - 1] == '='));
    if (!fill) return false;
  }
  return DecodeChecked(text, bytes);
}

bool Base64DecodeLenient(const std::string& text, std::string* bytes) {
  if (bytes) bytes->clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (p[begin] == '\t' || p[begin] == ' ')) ++begin;
  while (end - begin >= 4) {
    const unsigned char c = p[end - 1];
    if (c != '\t' && c != ' ' && c != '\n' && c != '\r' && c != '-') break;
    --end;
  }
  if ((end - begin) % 4 != 0) return false;
  // The groups up to the first one with a fill; that one is cut at its fill and filled again.
  std::string checked;
  checked.reserve(end - begin);
  for (std::size_t i = begin; i < end; i += 4) {
    std::size_t used = 0;
    for (; used < 4; ++used) {
      const unsigned char c = p[i + used];
      if (c == '=') break;
      if (!InAlphabet(c)) return false;
    }
    checked.append(text, i, used);
    if (used == 4) continue;
    if (used < 2) return false;
    checked.append(4 - used, '=');
    break;
  }
  return DecodeChecked(checked, bytes);
}

}  // namespace secret
