#pragma once
// Code-page-to-Unicode sections of the paper-text front end's resource file, made from the
// system's converters (glibc iconv) at build time:
//  - "GBK" / "BIG5": u16 code points at 382 x (lead - 0x81) + 2 x (trail - 0x40) for leads
//    0x81-0xFE and trails 0x40-0xFE (0 = no mapping);
//  - GB18030 four-byte ranges: u32 n, n ascending u32 range starts (linear index of the four-byte
//    sequence), n u32 offsets (code point = index + offset; 0 = unmapped), over the BMP;
//  - the Big5 extra table: u32 n, n u32 code points, n u16 keys (lead | trail << 8);
//  - the simplified-to-traditional table of a Big5 unit: 75 rows of 94 u16 entries for the
//    GB2312 leads 0xA1-0xA3 and 0xB0-0xF7 (trails 0xA1-0xFE), each the Big5 pair of the
//    character's traditional form, lead in the low byte (0 = no Big5 form).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace feres {

// Empty for a code page other than "GBK" or "BIG5".
std::vector<std::uint8_t> to_unicode_bytes(std::string_view code_page);
std::vector<std::uint8_t> gb18030_range_bytes();
// Big5 pairs the "BIG5" table leaves out that "BIG5-HKSCS" maps to a BMP code point.
std::vector<std::uint8_t> big5_extra_bytes();
// From the text of Unihan's variants file: a character's first kTraditionalVariant that Big5
// encodes, else the character itself when Big5 encodes it. Empty with an error when the text
// holds no traditional variant.
std::vector<std::uint8_t> trad_table_bytes(std::string_view variants, std::string& error);

}  // namespace feres
