#pragma once
// Phone sets and syllable tables of the front end. Every stage names phones by one global 8-bit
// number: 0 the empty phone, 1-80 Mandarin initials and finals, 81-127 English phones, 128-242
// Cantonese initials and finals, 243-246 the boundary units sp, sil, Head and Tail. Chinese
// syllables travel as 16-bit codes ((table row + 1) << 4 | tone code) over the Mandarin pinyin
// table (698 rows) and the Cantonese jyutping table (694 rows). These numbers are stored in the
// resource file and in the result, so their order is fixed.
#include <cstdint>

inline constexpr int phone_count = 247;
inline constexpr int pinyin_row_count = 698;
inline constexpr int jyutping_row_count = 694;
inline constexpr int pos_count = 55;

enum : std::uint8_t { phone_sp = 243, phone_sil = 244, phone_head = 245, phone_tail = 246 };

// The name of a global phone number; null beyond 246.
const char* phone_label(int number);
// The class byte of a phone: bit 7 a syllable nucleus, bit 6 a voiced sound (0 outside 1..242).
std::uint8_t phone_class(int number);
// The part-of-speech name of an index; "(error)" above 54.
const char* pos_name(int index);
bool phone_is_initial(int number);
bool phone_is_nucleus(int number);
// 0 for 0 and above 242; voiced: 1 below 81, 2 from 81; otherwise 0 below 81, 3 from 81.
int phone_kind(int number);

// Copy a row's text (no terminator) and answer its length; 0 for a row beyond the table.
int pinyin_text(int row, char* buffer);
int jyutping_text(int row, char* buffer);
// The first row whose text has exactly these bytes; 0xFFFF when none.
std::uint16_t pinyin_row(const char* text, int length);
std::uint16_t jyutping_row(const char* text, int length);
// The row's initial and final and the tone byte of the code's tone. Mandarin answers the tone
// code, Cantonese the tone byte; a Cantonese row beyond the table gives 0, 128 and tone byte 0.
int pinyin_split(std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_, std::uint8_t* tone_byte);
int jyutping_split(std::uint16_t code, std::uint8_t* initial, std::uint8_t* final_, std::uint8_t* tone_byte);
// The first row with this initial and final ((l, ve) gives lve); -1 when none.
int pinyin_row_of(int initial, int final_);
// As above; 0xFFFF when none.
int jyutping_row_of(int initial, int final_);
// The tone byte of a tone code.
std::uint8_t pinyin_tone_byte(int tone_code);
std::uint8_t jyutping_tone_byte(int tone_code);
// The global English phone of a phone code of the Chinese lexicon (1..20); 0 for any other code.
std::uint8_t code_phone(int code);

// The English phone inventory of the utterance record: 0 XX, 1-26 consonants, 27-47 vowels (the
// syllable nuclei), 48 the empty name; 252 Head, 253 Tail, 254 sil, 255 sp; null otherwise.
inline constexpr int en_phone_count = 49;
inline constexpr int en_first_vowel = 27;
inline constexpr int en_last_vowel = 47;
enum : std::uint8_t { en_phone_head = 252, en_phone_tail = 253, en_phone_sil = 254, en_phone_sp = 255 };
const char* phone_name(int number);
