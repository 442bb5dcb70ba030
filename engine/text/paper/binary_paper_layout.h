#pragma once
// Layout of the binary paper's head and directory as the node parsers read and write them: a
// 208-byte head whose entry count is at offset 204, then 72-byte directory entries (name in a
// 64-byte NUL-terminated field, then the data's offset and size).
#include <cstdint>

namespace paper_bin {

inline constexpr std::int32_t k_head_size = 208;
inline constexpr std::int32_t k_entry_count_offset = 204;
inline constexpr std::int32_t k_entry_size = 72;
inline constexpr std::int32_t k_entry_name_size = 64;
inline constexpr std::int32_t k_entry_offset_at = 64;
inline constexpr std::int32_t k_entry_data_size_at = 68;

}  // namespace paper_bin
