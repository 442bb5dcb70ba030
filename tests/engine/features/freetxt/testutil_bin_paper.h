#pragma once
// Tests and seeds only: binary papers holding word-vector entries, in the layout the free-text
// factory reads (a 204-byte head, the entry count, 72-byte directory entries of name, offset and
// size, then the entries' bytes).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace freetxt_test {

// A block: its int32 length, then its bytes.
inline std::string len_block(const std::string& bytes) {
  const std::int32_t n = static_cast<std::int32_t>(bytes.size());
  return std::string(reinterpret_cast<const char*>(&n), 4) + bytes;
}

inline std::string float_bytes(const std::vector<float>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

// A word-vector model entry: the names, then the model proper (weight rows, then biases).
inline std::string model_entry(const std::vector<std::string>& names, const std::vector<std::vector<float>>& rows,
                               const std::vector<float>& bias) {
  std::string names_block;
  for (const std::string& n : names) names_block += len_block(n);
  std::string rows_block;
  for (const auto& r : rows) rows_block += len_block(float_bytes(r));
  return len_block(names_block) + len_block(len_block(rows_block) + len_block(float_bytes(bias)));
}

inline std::string bin_paper(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string head(204, '\0');
  const std::int32_t count = static_cast<std::int32_t>(entries.size());
  head.append(reinterpret_cast<const char*>(&count), 4);
  std::int32_t offset = 208 + 72 * count;
  std::string dir, data;
  for (const auto& [name, bytes] : entries) {
    std::string e(64, '\0');
    std::memcpy(e.data(), name.data(), std::min<std::size_t>(name.size(), 64));
    const std::int32_t size = static_cast<std::int32_t>(bytes.size());
    e.append(reinterpret_cast<const char*>(&offset), 4);
    e.append(reinterpret_cast<const char*>(&size), 4);
    dir += e;
    data += bytes;
    offset += size;
  }
  return head + dir + data;
}

}  // namespace freetxt_test
