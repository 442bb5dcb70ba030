#pragma once
// Code-page-to-Unicode sections of the paper-text front end's resource file, made from the
// system's converters (glibc iconv) at build time:
//  - "GBK" / "BIG5": u16 code points at 382 x (lead - 0x81) + 2 x (trail - 0x40) for leads
//    0x81-0xFE and trails 0x40-0xFE (0 = no mapping);
//  - GB18030 four-byte ranges: u32 n, n ascending u32 range starts (linear index of the four-byte
//    sequence), n u32 offsets (code point = index + offset; 0 = unmapped), over the BMP;
//  - the Big5 extra table: u32 n, n u32 code points, n u16 keys (lead | trail << 8).
#include <cstdint>
#include <string_view>
#include <vector>

namespace feres {

// Empty for a code page other than "GBK" or "BIG5".
std::vector<std::uint8_t> to_unicode_bytes(std::string_view code_page);
std::vector<std::uint8_t> gb18030_range_bytes();
// Big5 pairs the "BIG5" table leaves out that "BIG5-HKSCS" maps to a BMP code point.
std::vector<std::uint8_t> big5_extra_bytes();

}  // namespace feres
