#pragma once
// The token window of the rule interpreter: at most 64 typed tokens over a 384-byte text buffer,
// filled from the text input, with the fixed merge rules that join tokens belonging together
// (letters around an apostrophe or hyphen, decimal numbers, tone-marked pinyin, pinyin with tone
// digits, bracketed readings). Texts are code page 936 as the text input delivers them.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

inline constexpr int window_slots = 64;
inline constexpr int window_text_size = 384;

// Token types of the window.
enum : std::uint8_t {
  tok_end = 0,
  tok_annotation = 1,
  tok_symbol = 2,
  tok_digits = 3,
  tok_decimal = 4,
  tok_letters = 5,
  tok_hanzi = 6,
  tok_syllable = 7,
  tok_pinyin = 8,
};

struct token_window {
  std::int32_t end_of_input;  // -1 once the reader delivered nothing
  std::uint8_t first;
  std::uint8_t count;
  std::uint16_t consumed;
  std::uint16_t used;
  char text[window_text_size];
  std::uint8_t type[window_slots];
  std::uint16_t offset[window_slots];
  std::uint16_t length[window_slots];
  std::uint32_t start[window_slots];
  std::uint32_t end[window_slots];
  std::uint8_t rule_state;
  std::uint8_t flags[window_slots];  // bits 0-1 language, 2-5 punctuation class, 6 clause, 7 sentence
  std::uint8_t first_unmarked;
  std::uint8_t break_slot;
  std::int32_t chinese_seen;
  std::uint8_t decision;
  // The reader: the text input (slot 4 position, slot 6 decode) and the pinyin input setting.
  fe_object* input;
  std::int32_t pinyin_input;
};

void window_reset(token_window* w);
void window_fill(tfe_env* env, token_window* w);
void window_consume(tfe_env* env, token_window* w, int n);
void window_compact(token_window* w);
void window_mark_begin(token_window* w);

// The token text of a slot.
inline const char* window_text(const token_window* w, int slot) { return w->text + w->offset[slot]; }
