#pragma once
// English number reading: the action handlers of the English rules hand digit strings (kind 5),
// numbers with an optional point (7), ordinals (8), years, decades, month numbers and spelt tokens
// to these readers, which send every English word as its own item to the interpreter's output
// sink (code 4, or 14 for a word that starts a new digit group). No state of their own: the token
// window, the interpreter's number strategy, English zero reading and text range, fixed tables.
// A failed send (status 0 in the environment) stops a reader at once.
#include "engine/text/normalise/fe_types.h"

struct rule_interpreter;

// Word callback of the readers; a length of -1 marks the first word of a new digit group.
using en_word_fn = void (*)(tfe_env* env, void* user, const char* word, int length);

// Sends one word to the sink object `sink` (slot 3): code 4 with the length, or code 14 with the
// word's string length when the length is -1.
void en_word_out(tfe_env* env, void* sink, const char* word, int length);

// Digit by digit ("O" for 0 unless zero_is_word), grouped 3 + 3 + ... with no group of fewer than
// 3 digits started at the end; a byte other than 0-9 is skipped.
void en_read_digits(tfe_env* env, const char* text, int zero_is_word, int count, en_word_fn word, void* user);
// A whole number in words (hundred, and, thousand, million, billion); ordinal 1 gives the last
// word its ordinal form. An empty string reads zero (zeroth); a string of zeros reads nothing.
void en_read_integer(tfe_env* env, const char* text, int length, en_word_fn word, void* user, int ordinal);
// A number with an optional decimal point: leading zeros dropped, the fraction digit by digit.
void en_read_number(tfe_env* env, const char* text, int length, en_word_fn word, void* user);
// An ordinal: leading zeros dropped as in en_read_number, so a string of zeros reads zeroth.
void en_read_ordinal(tfe_env* env, const char* text, int length, en_word_fn word, void* user);

// The hub: kinds 5, 7 and 8 go to the readers, every other kind to the sink unchanged.
void en_emit(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length);
// The number strategy (0 follow the kinds, 1 numbers as digits, 2 digit strings as numbers; the
// text ranges 0x10001 and 0x10002 force 1 and 2), then en_emit.
void en_apply_number_strategy(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length);

// Token k of the interpreter's window (relative to its first token) read as a year or decade.
void en_read_year(tfe_env* env, rule_interpreter* it, int k);
// -1 when a decade pattern at token k produced words, 0 when none applies.
int en_read_decade(tfe_env* env, rule_interpreter* it, int k);
// Token k as a month number 1-12; any other value sends nothing.
void en_read_month(tfe_env* env, rule_interpreter* it, int k);
// Every character of token k as a one-character word.
void en_spell_token(tfe_env* env, rule_interpreter* it, int k);
