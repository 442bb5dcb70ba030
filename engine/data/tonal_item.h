#pragma once
// Items of the audio-quality result (NODE_AUDIO_INFO's content): the library's check index, the
// engine's code for the check's result and the check's two values (16 bytes an item).
#include <cstdint>
#include <vector>

namespace tonal_ns {
struct tonal_item {
  std::int32_t id = 0;
  std::int32_t err_info = 0;
  std::int32_t val1 = 0;
  std::int32_t val2 = 0;
};
static_assert(sizeof(tonal_item) == 16);
using tonal_list = std::vector<tonal_item>;
}  // namespace tonal_ns
