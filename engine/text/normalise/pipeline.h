#pragma once
// The stage pipeline: the rule interpreter's output sink. It reads special symbols as words, routes
// every item (kind, text, length) to one of the language stages and keeps one stage current so
// that consecutive items of one language form one run of that stage.
//
// Stage factories (pause, Chinese, English): slot 0 destroy, 1 score(kind, argument) -> 0..255,
// 2 create an instance. Stage instances: slot 0 destroy, 1 begin(buffer, size), 2 process(kind,
// text, length) -> nonzero when taken, 3 end (flush the run).
// Pipeline slots: 0 destroy, 1 begin, 2 end, 3 emit(kind, text, length; -1 = up to the terminator).
#include <cstddef>
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct fe_listener;
struct fe_language;
struct pool_scope;
struct token_window;

inline constexpr std::size_t pipeline_scope_size = 60000;
inline constexpr int pipeline_max_active = 7;
inline constexpr std::uint8_t pipeline_none = 255;

// Selection kinds in the order they are chosen; the last (11) is chosen with the text range.
enum pipeline_choice : int { choice_1, choice_2, choice_4, choice_punct, choice_cn, choice_en, choice_range, choice_count };

struct stage_pipeline {
  const fe_op* ops;
  pool_scope* scope;
  fe_object* factories[3];  // pause, Chinese, English
  int factory_count;
  fe_listener** listeners;
  std::int32_t reselect;
  fe_word cached_range;
  const fe_id* speaker;
  const fe_language* internal_language;
  fe_word text_range;
  fe_object* active[pipeline_max_active];
  std::uint8_t active_factory[pipeline_max_active];
  int active_count;
  std::int32_t prosody_marks;
  std::int32_t user_mode;
  std::int32_t read_punct;
  std::uint8_t chosen[choice_count];
  std::uint8_t current;
  std::int32_t range_created;
  void* work;
  std::size_t work_size;
  const token_window* window;  // the interpreter's token window (the tilde reading looks ahead)
};

// Makes the pipeline over the three factories (any may be null: a missing stage scores nothing).
fe_object* pipeline_create(tfe_env* env, fe_object* pause, fe_object* chinese, fe_object* english,
                           fe_listener** listeners);
// Lets the pipeline see the interpreter's token window; ignored for any other object.
void pipeline_attach_window(fe_object* pipeline, const token_window* window);
// The window attached to the pipeline, or null.
const token_window* pipeline_window(const fe_object* pipeline);

// The symbol readings. Each answers the reading's text (GBK, words split by ASCII spaces) or null.
const char* symbol_reading_a(std::uint16_t symbol, bool english);
const char* symbol_reading_b(std::uint16_t symbol, bool english);
// "first" .. "twentieth" for 1..20, else null.
const char* ordinal_word(int n);
// The Greek letter names for GBK a6a1..a6b8 and a6c1..a6d8, else null.
const char* greek_name(std::uint16_t symbol);

// The pause stage: its factory scores kind 3 (punctuation) with 2; its instance holds the
// strongest mark of a run and sends it as a type-0 unit and an end of sentence when the run ends.
fe_object* pause_stage_create(tfe_env* env, struct audio_sink* audio, fe_object* gate, fe_listener** listeners,
                              struct unit_sink* units);
// The pause a mark asks for before speed scaling, and whether it ends a sentence.
int pause_of_symbol(std::uint16_t symbol, int user_mode, bool* sentence_end);
