#pragma once
// The English phone names of pronunciation annotations and their one-byte phone codes.
#include <cstdint>

namespace txtfe {

inline constexpr int fe_phone_count = 49;

// The code of a phone name (zero-terminated, lower case), 0 for a name not in the table.
std::uint8_t fe_phone_id(const char* name);

}  // namespace txtfe
