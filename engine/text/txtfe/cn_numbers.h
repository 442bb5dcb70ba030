#pragma once
// Chinese number reading of the paper-text front end: digit strings written out in hanzi (GBK)
// before a phrase goes through the Chinese conversion. A string is read digit by digit (telephone
// numbers and codes, long strings in reading groups by the telephone prefix table) or as a value
// with the units 十 百 千 万 亿 and an optional decimal part.
#include <cstdint>

namespace txtfe {

// Digits longer than this (leading zeros skipped) are past the 亿 scales: read digit by digit.
inline constexpr int fe_cn_cardinal_max_digits = 16;

// Each character becomes two bytes: "." 点, a character whose low four bits are 1 幺 with the
// flag, else the digit hanzi of its low four bits. `room` in: bytes available, out: written;
// false (nothing written) when room / 2 is less than the length.
bool fe_digit_hanzi(std::uint8_t* destination, int length, int* room, const std::uint8_t* digits, bool one_as_yao);
// Appends the cardinal reading of the digits at *out and advances *out and *count. The caller's
// room: 4 bytes a digit (over-long strings: 2 a digit).
void fe_cn_cardinal(std::uint8_t** out, int* count, const std::uint8_t* digits, int length);
// The decimal reading (the first "." splits integer and fraction); false (nothing written) when
// the length passes room / 4 (`room` in: available, out: written).
bool fe_cn_decimal(int* room, const std::uint8_t* digits, int length, std::uint8_t* destination);
// Whether one prefix of the ";"-separated list begins the hanzi digits (幺 read as 1, 两 as 2).
bool fe_phone_prefix(const char* prefixes, const std::uint8_t* hanzi, int bytes);
// The reading groups of hanzi digits (byte length given): their number, sizes in `groups` (room
// for 64).
int fe_phone_groups(int bytes, std::uint8_t* groups, const std::uint8_t* hanzi);
// Splits a count into parts of at most 4 (4 first, else 3); false when it cannot be split (5).
// The parts are written in the order found; `parts` in: room, out: parts written.
bool fe_split_groups(int count, std::uint8_t* groups, int* parts);

}  // namespace txtfe
