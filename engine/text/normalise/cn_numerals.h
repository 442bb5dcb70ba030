#pragma once
// Chinese numeral reading: digit strings read digit by digit, integers read as numerals with the
// units 十 百 千 万 亿, numbers with a decimal point, the division of a telephone number into
// reading groups, and tests on numeral characters. Output is GBK, two bytes per character.
#include <cstdint>

// Digit by digit ("." gives 点; with `yao`, 1 gives 幺 when there is more than one digit). `cap`
// holds the room in bytes on entry and the bytes written on return. -1 on success, 0 when the
// output does not fit.
int cn_read_digits(const char* text, int n, char* out, int* cap, bool yao);
// Appends the numeral of an integer digit string at *out_pos (advanced) and adds the bytes to
// *out_count. Writes up to four bytes per digit without a check.
void cn_read_integer(char** out_pos, int* out_count, const char* text, int n);
// A number with an optional decimal point; `cap` must be at least four bytes per input byte and
// receives the bytes written. -1 on success, 0 when the room is too small.
int cn_read_number(const char* text, int n, char* out, int* cap);

// Tests on one two-byte GBK character: -1 for yes, 0 for no.
int cn_is_digit_char(const char* ch);     // 零 .. 九 and 两
int cn_is_unit_char(const char* ch);      // 十 百 千 亿 万 点
int cn_is_big_unit_char(const char* ch);  // 亿 万

// -1 when one of the ";"-separated prefixes of the list starts the string of Chinese digit
// characters (`bytes` long).
int cn_match_prefix_list(const char* list, const char* digits, int bytes);
// The group length of the first matching country or area row, or 0 (0 unless n >= 8).
int phone_country_group(const char* digits, int n);
int phone_area_group(const char* digits, int n);
// Divides n digits into groups of at most 4 (zero-terminated); -1 when divided, 0 when not.
int phone_split_groups(int n, std::uint8_t* groups);
// Divides a string of Chinese digit characters into telephone reading groups (zero-terminated,
// room for 16); answers the number of groups.
int phone_group_digits(const char* digits, int byte_len, std::uint8_t* groups);
