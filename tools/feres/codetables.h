#pragma once
// The front end's code tables (Unicode code point -> code page 936 bytes), made from the system's
// GB2312 converter plus the 107 GBK symbols whose trail byte is below 0x80. Head: offsets 4, 8, 12
// the uint32 type, first code point and count; data from 16. Type 1: count two-byte codes for
// first .. first + count - 1 (0 0 = none). Type 2: uint32 m, then m sorted {uint16 code point -
// first, two-byte code}. Code points outside GB2312 stay unmapped.
#include <cstdint>
#include <string_view>
#include <vector>

namespace feres {

// "hanzi" (U+4E00-9FA5), "cjk" (U+3000-30FF), "fullwidth" (U+FF00-FFEF), all type 1; "general" (every
// other mapped code point, type 2). Empty for another name.
std::vector<std::uint8_t> code_table_bytes(std::string_view which);

}  // namespace feres
