#pragma once
// Narrow-text helpers of the engine. Narrow engine text is in the engine code page (GBK unless
// set otherwise); a byte with the top bit set followed by a non-zero byte is one double-byte
// character. Wide text is UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scom {

// Longest piece split_str keeps (bytes).
constexpr std::size_t k_split_piece_max = 5119;

// Removes bytes 0x01-0x20 from both ends; returns the new length.
std::size_t trim_blank(char* text);
std::size_t trim_blank(std::string& text);

// Removes from both ends bytes below 0x20 and the extra character. With gbk set, double-byte
// characters are kept whole and the full-width space (A1 A1) counts as blank.
std::size_t trim_gbk(char* text, char extra, bool gbk);
std::size_t trim_gbk(std::string& text, char extra, bool gbk);

// True when the byte at p is non-zero with its top bit set and the next byte is non-zero.
bool is_gbk_pair(const char* p);
bool is_quote(char c);

// Cuts text at every character of delims; each piece keeps at most 5119 bytes; with trim or
// drop_empty each piece is trimmed (trim_blank); with drop_empty empty pieces are left out.
// An empty text gives no piece.
void split_str(const char* delims, const char* text, std::vector<std::string>* out, bool trim,
               bool drop_empty);

// The engine code page used for narrow <-> wide conversions (iconv name, default "GBK").
void set_engine_codepage(const std::string& name);
std::string engine_codepage();

// Whole-text conversions in the engine code page; a failed conversion gives an empty text.
std::u16string a2w(const char* text);
std::string w2a(const char16_t* text);
std::u16string a2w_str(const std::string& text);
std::string w2a_str(const std::u16string& text);

// Integer with automatic base (decimal, "0x" hexadecimal, leading-0 octal), as C reads it;
// values beyond 32 bits keep their low 32 bits ("0xFFFFFFFF" reads -1). Empty or no digits: 0.
std::int32_t str_to_int(const char* text);
double str_to_double(const char* text);
float str_to_float(const char* text);
// "true"/"false" in any letter case; any other text is its integer value compared with 0.
bool str_to_bool(const char* text);

// Byte-wise (unsigned) three-way comparison: -1, 0 or 1. A null text sorts first.
int str_compare(const char* a, const char* b);

}  // namespace scom
