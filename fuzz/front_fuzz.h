#pragma once
// The text front end's fuzz targets share this: input cut into length-prefixed pieces, and a
// front-end instance made over a resource file of the given sections (the two front-end heads,
// speaker 3 with the given extra sections, then the target's own sections), read from memory.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"
#include "tools/feres/feres.h"

namespace front_fuzz {

struct input {
  std::vector<std::uint8_t> bytes;
};

inline int read_input(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
  auto* in = static_cast<input*>(user);
  if (offset > in->bytes.size() || size > in->bytes.size() - offset) return 0;
  std::memcpy(destination, in->bytes.data() + offset, size);
  return 1;
}

// The next piece: a little-endian u32 length, then that many bytes (fewer when the input ends);
// with under 4 bytes left, the rest.
inline std::vector<std::uint8_t> take(const std::uint8_t*& data, std::size_t& size) {
  if (size < 4) {
    std::vector<std::uint8_t> rest(data, data + size);
    data += size;
    size = 0;
    return rest;
  }
  std::uint32_t n =
      static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | static_cast<std::uint32_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  if (n > size) n = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> out(data, data + n);
  data += n;
  size -= n;
  return out;
}

inline feres::section data_section(const char* id, std::vector<std::uint8_t> bytes) {
  feres::section s;
  feres::id_bytes(id, s.id);
  s.data = std::move(bytes);
  return s;
}

// A front-end instance over the heads, speaker 3 (its voice section first, then speaker_extra)
// and the given sections; null when the instance refuses the file. `in` and `work` must outlive it.
inline tfe_instance* open_instance(input& in, std::vector<std::uint64_t>& work,
                                   std::vector<feres::section> speaker_extra, std::vector<feres::section> sections) {
  feres::section speaker;
  feres::id_bytes("{d4cca58d-745f-4bea-8f51-428e4ca7bac6}", speaker.id);
  speaker.container = true;
  speaker.children = {data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}", {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})};
  for (auto& s : speaker_extra) speaker.children.push_back(std::move(s));
  std::vector<feres::section> all = {data_section("{81221afa-a316-40f4-826c-f2aec87fe800}", {2, 0, 0, 0, 0}),
                                     data_section("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", {2, 0, 0, 0, 0}),
                                     std::move(speaker)};
  for (auto& s : sections) all.push_back(std::move(s));
  in.bytes = feres::container(all);
  resource_desc desc{};
  desc.user = &in;
  desc.read = read_input;
  tfe_instance* handle = nullptr;
  if (tfe_create(&handle, work.data(), work.size() * 8, nullptr, &desc, 1) != tfe_ok) return nullptr;
  return handle;
}

}  // namespace front_fuzz
