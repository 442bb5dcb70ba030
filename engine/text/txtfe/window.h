#pragma once
// The segment window of the paper-text front end: runs of one character class read through the
// code-page selector into a 384-byte buffer of internal text, one segment per run (every symbol
// its own), repaired where the classes cut through written forms that belong together
// (apostrophes and hyphens in words, decimal points, pinyin with tones, bracketed tags), with the
// few tags that change the reading of the input acted on at once. The rules read the head of the
// window; consumed segments are shifted out. The window is part of the text processor, which
// keeps the fields under "kept by the text processor" up to date from its listener.
#include <cstdint>

#include "engine/text/txtfe/codecs.h"
#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

inline constexpr int fe_window_slots = 60;
inline constexpr int fe_window_bytes = 384;

enum fe_segment_type : std::uint8_t {
  fe_seg_none = 0,     // end of input, or an emptied tag
  fe_seg_tag = 1,      // a complete inline tag
  fe_seg_symbol = 2,   // one double-byte symbol
  fe_seg_digits = 3,
  fe_seg_decimal = 4,  // digits with a decimal point
  fe_seg_letters = 5,
  fe_seg_hanzi = 6,
  fe_seg_pinyin = 7,          // a pinyin syllable with its tone digit
  fe_seg_pinyin_letters = 8,  // letters read with pinyin recognition on
};

// Codes of the internal text the window and the rules test.
enum : std::uint16_t {
  fe_code_blank = 0xA1A1,
  fe_code_line_break = 0xDC87,
  fe_code_period = 0xA3AE,
  fe_code_comma = 0xA3AC,
  fe_code_slash = 0xA3AF,
  fe_code_colon = 0xA3BA,
  fe_code_ratio = 0xA1C3,
  fe_code_hyphen = 0xA3AD,
  fe_code_apostrophe = 0xA3A7,
  fe_code_equals = 0xA3BD,
  fe_code_at = 0xA3C0,
  fe_code_dollar = 0xA1E7,
  fe_code_yuan = 0xA3A4,
  fe_code_pound = 0xA1EA,
  fe_code_euro = 0xA2E3,
  fe_code_left_bracket = 0xA3DB,
  fe_code_right_bracket = 0xA3DD,
  fe_code_left_paren = 0xA3A8,
  fe_code_right_paren = 0xA3A9,
  fe_code_hanzi_placeholder = 0xDFC0,
};

struct fe_segment {
  std::uint8_t type;
  std::uint16_t offset;  // in the buffer
  std::uint16_t length;  // bytes
  std::uint32_t input_start;  // byte positions in the caller's text, as the selector reports them
  std::uint32_t input_end;
  std::uint8_t language;  // the language marking's mark (2 English)
};

struct fe_window {
  std::uint8_t ended;   // the selector delivered nothing
  std::uint16_t front;  // bytes of consumed segments at the buffer's start
  std::uint16_t live;   // bytes of the segments in the window
  std::uint8_t text[fe_window_bytes];
  std::uint8_t start;  // first segment; start + count never exceeds 60
  std::uint8_t count;
  fe_segment segments[fe_window_slots];
  // Language test state.
  std::uint8_t language_start;  // start at the last decision
  std::uint8_t language_flag;   // a Chinese segment was met: the next decision is Chinese too
  std::uint8_t language;        // decided language: 1 Chinese, 2 English
  std::uint8_t consumed;  // segments the last reading step took
  int weight;             // weight of the last fill (a heavy Chinese fill ends its unit)
  // Kept by the text processor.
  fe_cp_selector* selector;
  fe_dispatcher* sink;
  fe_listener** listeners;
  std::uint32_t voice_mask;
  std::uint8_t text_marks;       // "TTS 文本标注"
  std::uint8_t pinyin;           // "TTS 汉语拼音输入识别"
  std::uint8_t number_strategy;  // "TTS 数字处理策略"
  std::uint8_t english_zero;     // "TTS 英文号码0读法"
  std::intptr_t text_range;      // "文本范围"
};

// Reads runs while two bytes of the buffer are free and fewer than 60 slots are used, repairing
// after every run; stops after the end-of-input segment. Nothing is read once the input ended.
void fe_window_fill(fe_context* context, fe_window* window);
// Removes k segments from the head; the buffer is compacted once more than 128 bytes are dead,
// the slots once 16 or more head slots are free.
void fe_window_shift(std::uint32_t k, fe_window* window);
void fe_window_clear(fe_window* window);

// Repairs (non-zero when they changed the window).
int fe_join_apostrophe(fe_window* window);
int fe_join_decimal(fe_window* window, int reach);
int fe_pinyin_tone_digit(fe_window* window);
int fe_pinyin_tone_letter(fe_window* window);
int fe_bracket_tone(fe_window* window);
// A bracketed phone annotation ending at the last segment; merged into one tag segment.
int fe_bracket_phones(fe_window* window);
// A tag ending at the last segment; merged into one tag segment. `correction` receives the weight
// to take back.
int fe_tag_recognise(fe_window* window, int* correction);

// 1 and the ASCII letter and tone digit of a tone-marked pinyin letter (0xA8xx); 2 for 0xA8BA
// (recognised, not converted); 0 for anything else.
int fe_tone_letter(const std::uint8_t* text, std::uint8_t* letter, std::uint8_t* tone);
// The single marker byte a symbol becomes with pinyin recognition on: 0xCD for the quote-like
// marks, 0xCF for the colons, 0xCC for theta; 1 for the parentheses (an empty run); 0 otherwise.
std::uint8_t fe_symbol_to_ascii(std::uint16_t code);
// A tag's symbol converted in place to its marker and a space (letters pass); false otherwise.
bool fe_bracket_symbol(std::uint8_t type, std::uint8_t* text, bool convert);

// An item of kind 4 with its length, or of kind 14 (a word starting a phrase) for length -1 with
// the text measured here, through the dispatcher's emit.
void fe_emit_text(fe_context* context, fe_dispatcher* dispatcher, const std::uint8_t* text, int length);

// The segment k places after the window's first, null past the window.
inline fe_segment* fe_window_at(fe_window* window, int k) {
  return k >= 0 && k < window->count ? &window->segments[window->start + k] : nullptr;
}
inline const std::uint8_t* fe_segment_text(const fe_window* window, const fe_segment* s) {
  return window->text + s->offset;
}
// The code of a symbol segment (0 for others).
std::uint16_t fe_segment_code(const fe_window* window, const fe_segment* s);
// The item kind a segment of the type is read as when no rule reads it: a symbol 2, digits and
// numbers 7, letters 4, hanzi 3; 0 for the others (read as nothing).
std::uint8_t fe_segment_item(std::uint8_t type);

}  // namespace txtfe
