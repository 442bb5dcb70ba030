#pragma once
// The image record the quality library takes for resources 1 to 3 (tonal_network.h): word 0 the
// record's whole length in bytes, then the image.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tonal_testutil {

inline std::vector<uint8_t> image_record(const void* image, size_t size) {
  std::vector<uint8_t> r(4 + size);
  const auto whole = static_cast<uint32_t>(r.size());
  std::memcpy(r.data(), &whole, 4);
  if (size) std::memcpy(r.data() + 4, image, size);
  return r;
}
inline std::vector<uint8_t> image_record(const std::string& image) { return image_record(image.data(), image.size()); }

}  // namespace tonal_testutil
