#pragma once
// The rule interpreter: pulls tokens from the text input into its token window, marks chunk
// breaks, language runs and sentence classes, matches the front tokens against the rule trees of
// the current language and runs the best rule's action program, which sends items (kind, text,
// length) to the stage pipeline (slots 1 begin, 2 end, 3 emit(kind, text, length)).
// Rule section: 0 u16 version (2), 4 u8 root count, 5 the root nodes. A node: u8 test (high nibble
// token position + 1, low nibble condition), u8 flags (bit 3 children, bit 2 value, bit 1 action,
// high nibble operator), u8 spare, [u8 child count, u16 first child], [u16 value], [u8 priority,
// u16 action]. A string pattern or an action program is a length byte and that many bytes.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"
#include "engine/text/normalise/window.h"

struct section_set;
struct fe_listener;
struct fe_stream;
struct fe_language;

struct rule_interpreter {
  const fe_op* ops;  // 0 destroy, 1 run
  fe_object* input;
  fe_object* pipeline;
  fe_object* gate;
  fe_listener** listeners;
  fe_word state;
  std::uint32_t speakers;
  const fe_language* language;
  const fe_language* internal_language;
  std::uint8_t number_strategy;
  std::uint8_t en_zero_reading;
  std::int32_t text_range;
  section_set* sections;
  std::uint8_t user_mode;
  fe_stream* current;
  fe_stream* rules[2];  // internal language 0 (the user mode's set) and 1
  std::uint8_t roots;
  std::uint8_t to_consume;
  std::uint16_t action;
  std::uint8_t best_priority;
  const char* chosen_text;
  std::uint8_t chosen_length;
  const char* candidate_text;
  std::uint8_t candidate_length;
  std::uint8_t internal;  // internal language of the step (0 Chinese, 1 English)
  token_window window;
};

fe_object* interpreter_create(tfe_env* env, section_set* sections, fe_object* text_input, fe_object* pipeline,
                              fe_listener** listeners, fe_object* gate);
void interpreter_set_speakers(fe_object* interpreter, std::uint32_t mask);
void interpreter_destroy(tfe_env* env, rule_interpreter* it);
void interpreter_run(tfe_env* env, rule_interpreter* it);

// Rule trees.
void rule_match_all(tfe_env* env, rule_interpreter* it);
std::uint32_t rule_match_node(tfe_env* env, rule_interpreter* it, std::uint32_t offset, int deepest, int depth);
bool rule_string_test(int op, const char* pattern, int pattern_length, const char* text, int text_length);
bool rule_string_predicate(int n, int op, const char* pattern, int pattern_length, const char* text, int text_length);
bool rule_number_test(int op, std::uint16_t value, std::uint16_t reference);
// Runs the action program of n bytes for the internal language; false when the status turned 0.
bool rule_run_program(tfe_env* env, rule_interpreter* it, const unsigned char* program, int n);
