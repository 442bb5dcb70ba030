#pragma once
// Scans of the token window after each fill: web and e-mail addresses and abbreviations kept as
// units, the chunk break, the language of each slot in automatic mode, and the punctuation class
// of every sentence (statement, exclamation, yes/no question, wh-question, other question).
#include <cstdint>

#include "engine/text/normalise/window.h"

// Language settings: 0 Chinese, 1 English, 255 automatic (other values behave as 0).
inline constexpr std::uint8_t language_auto = 255;

int url_length(const token_window* w, int slot);
int email_length(const token_window* w, int slot);
int abbrev_length(const token_window* w, int slot);
// 1 clause punctuation, 2 sentence punctuation, 0 otherwise.
int punct_group(const char* text, int length);
bool is_blank_like(const char* text, int length);
bool is_caps_word(const token_window* w, int slot);

void window_find_break(tfe_env* env, token_window* w);
int window_decide_language(token_window* w);
void window_mark_languages(token_window* w);
void window_mark_punctuation(tfe_env* env, token_window* w, std::uint8_t language);
bool window_first_is_yes_no_question(const token_window* w);
int window_first_is_sentence_end(const token_window* w);
