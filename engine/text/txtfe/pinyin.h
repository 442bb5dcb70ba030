#pragma once
// Pinyin readings of the Chinese front end: the 696-syllable table, the 16-bit pinyin code and
// the phone class table of the phone codes Chinese finals and English phones share.
//
// Pinyin code: bits 4-14 the syllable number (row + 1, 1..696), bits 0-3 the tone field t. Tone
// code from t: 1-9 give t + 4 (5-9 tones 1-4 and the neutral tone, 10-13 marked tones 1-4); 0
// and 10-15 give 0. A syllable is written into the phrase as an initial code (0 none, 1-21:
// z c s j q x zh ch sh r b p f d t g k h m n l) and a final code (22-79).
// Shared phone codes: initials 1-21, finals 22-80, English phones 81-127.
#include <cstdint>

namespace txtfe {

inline constexpr int fe_pinyin_rows = 696;

struct fe_pinyin_row {
  std::uint8_t initial;
  std::uint8_t final_;
  const char* text;
};
extern const fe_pinyin_row fe_pinyin_table[fe_pinyin_rows];

// The class byte of a shared phone code: bit 0x80 a vowel (Chinese finals and English vowels).
extern const std::uint8_t fe_phone_classes[128];
bool fe_phone_is_vowel(int code);
bool fe_phone_is_consonant(int code);

// The tone code of a tone field (0 for 0 and for 10-15).
std::uint8_t fe_tone_code(int field);
// The pinyin code of a row (0-695) and a tone field.
constexpr std::uint16_t fe_pinyin_code(int row, int tone_field) {
  return static_cast<std::uint16_t>(((row + 1) & 0x7ff) << 4 | (tone_field & 0xf));
}

struct fe_cn_syll;
// Writes the initial and final of the code's row and the tone code into the syllable entry and
// answers the tone code. A syllable number outside 1..696 writes initial and final 0.
std::uint8_t fe_pinyin_decode(fe_cn_syll* syllable, std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_);
// The row (0-695) whose text equals the given text, 0xFFFF when there is none.
std::uint16_t fe_pinyin_find(const char* text, int length);
// "hang2" (tone digit 1-5, 5 neutral; no digit: neutral) as a pinyin code; 0 when it is no row.
std::uint16_t fe_pinyin_parse(const char* text, int length);
// The code as "hang2" (tone code 5-9 and 10-14 as 1-5); answers the length (0 for no row).
int fe_pinyin_text(std::uint16_t code, char* out, int capacity);

}  // namespace txtfe
