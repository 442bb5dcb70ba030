// The decision-tree sections of the English front end (letter-to-sound and stress). Input: the
// 21 feature bytes, then a whole tree section. The section is read and walked for those features
// and for every feature vector of one varied byte; a malformed tree must clear the status, never
// read outside the section or loop.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/normalise/en_tree.h"
#include "engine/text/normalise/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 21) return 0;
  std::uint8_t features[32] = {};
  std::memcpy(features, data, 21);
  std::vector<std::uint8_t> section(data + 21, data + size);
  en_tree tree{};
  if (!en_tree_from_bytes(&tree, section.data(), static_cast<std::uint32_t>(section.size()))) return 0;
  tfe_env env{};
  for (int k = 0; k < 32; ++k) {
    env.status = 1;
    std::uint8_t f[32];
    std::memcpy(f, features, sizeof f);
    f[k % 21] = static_cast<std::uint8_t>(f[k % 21] + k);
    std::uint8_t second = 0;
    const int answer = en_tree_walk(&env, &tree, f, &second);
    if (answer < 0 || answer > 31) __builtin_trap();
  }
  return 0;
}
