#pragma once
// The Chinese language stage and its chunk records. The stage gathers the Chinese items of a run
// (characters, symbols, numbers read as Chinese numerals, user readings) into a chunk of at most
// 108 text bytes, analyses each chunk into syllables with readings from the Mandarin lexicon,
// sends the syllables to the unit emitters through its adapter and closes the unit groups of
// levels 1 and 3 between chunks. Factory slots: 0 destroy, 1 score, 2 create; instance slots:
// 0 destroy, 1 begin(buffer, size), 2 process(kind, text, length), 3 end.
//
// Syllable 0 of a chunk is a leading sentinel at the text start; syllables 1..n are the chunk's
// syllables; the boundary level of a syllable is the level after it (0..10; 2 ends a word group,
// 4 a phrase).
#include <cstdint>

#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/emitters.h"
#include "engine/text/normalise/en_stage.h"
#include "engine/text/normalise/fe_types.h"

struct fe_listener;
struct fe_language;
struct audio_sink;
struct unit_sink;
struct section_set;
struct fe_stream;

inline constexpr int cn_text_max = 108;
inline constexpr int cn_flush_syllables = 212;
inline constexpr int cn_max_syllables = 216;
inline constexpr int cn_max_units = 2 * cn_max_syllables + 8;

enum : std::uint16_t {
  cn_flag_user_reading = 0x2,
  cn_flag_fixed = 0x20,
  cn_flag_mark_40 = 0x40,
  cn_flag_mark_10 = 0x10,
  cn_flag_quote = 0x100,
  cn_flag_user_form = 0x200,
};

struct cn_syllable {
  std::uint16_t first_unit;
  std::uint16_t text_offset;
  std::uint8_t level;  // boundary level after the syllable
  std::uint8_t kind;   // 1 Chinese syllable, 2 English word (11, 12 in a mixed chunk)
  std::uint8_t tone;   // tone byte
  std::uint8_t pos;
  std::uint16_t flags;
  std::uint16_t code;  // syllable code ((row + 1) << 4 | tone code), 0 without a reading
  std::uint8_t tag;
  std::uint8_t word;  // word index of the syllable
};

struct cn_chunk {
  std::int32_t text_length;
  char* text;              // the sentence's text area
  std::uint8_t kind;       // 0 empty, 1 Chinese, 2 English
  std::int32_t flushed;    // first byte not yet analysed
  std::uint16_t unit_count;
  std::uint8_t unit_kind[cn_max_syllables + 4];
  std::uint8_t unit_syllable[cn_max_syllables + 4];
  std::int32_t syllable_count;  // syllables 1..count-1 are real; count - 1 the last
  cn_syllable syllables[cn_max_syllables + 4];
  std::int8_t word_length[cn_max_syllables + 4];
  std::int8_t prosodic[cn_max_syllables + 4];        // grouping bytes (cn_analysis.h)
  std::int8_t grouping_copy[cn_max_syllables + 4];   // the grouping bytes before prosodic words
  std::uint32_t word_id[cn_max_syllables + 4];       // lexicon word id on a word's first syllable
  std::uint32_t readings[cn_max_syllables + 4];      // readings offset of the syllable's character
  std::uint8_t cost[cn_max_syllables + 4];           // the lexicon word's cost byte on its first syllable
  std::int32_t word_count;
  std::uint8_t sentence_type;
  std::uint8_t final_break;
  std::uint8_t mode;
  std::uint8_t style;
  std::uint8_t begun;
  std::uint8_t ended_with_number;
  std::uint8_t taiwan;
  std::int32_t mark_position;
  // English words inside the chunk: their units (global phone numbers) from position 0 on, each
  // unit's syllable, and a letters flag per syllable (1: a letter read as a letter). An English
  // syllable's first_unit indexes en_units.
  std::uint16_t en_unit_count;
  std::uint8_t en_units[cn_max_units];
  std::uint8_t en_unit_syllable[cn_max_units];
  std::uint8_t letters[cn_max_syllables + 4];
};

struct cn_sentence {
  std::int32_t text_used;
  char text[cn_text_max + 4];
  std::uint16_t unit_count;
  std::uint8_t units[cn_max_units];
  std::uint8_t unit_syllable[cn_max_units];
  std::uint8_t unit_tone[cn_max_units];
  std::int32_t syllable_count;
  cn_syllable syllables[cn_max_syllables + 4];  // level here: the boundary level before the syllable
  std::uint8_t position_bytes[cn_max_syllables + 4];
};

// The stage's records in its work buffer.
struct cn_work {
  cn_chunk chunk;
  cn_sentence sentence;
};

// The model set: lexicon, word sections and user lexicons, in the order given; the first failure
// stops. `cn_stage_fini` frees them in reverse.
bool cn_stage_init(tfe_env* env, cn_models* models, section_set* sections, const fe_id* language, int user_mode,
                   bool special_lexicon);
void cn_stage_fini(tfe_env* env, cn_models* models);
void cn_stage_reset(cn_chunk* chunk, cn_sentence* sentence);

// Appends text of a kind (0 symbols, 1 Chinese, 2 letters); answers the bytes taken, 0 when full.
int cn_chunk_append(tfe_env* env, cn_models* models, cn_chunk* chunk, int kind, const char* text, int length,
                    cn_sentence* sentence);
// Analyses the collected text into syllables.
void cn_chunk_flush(cn_chunk* chunk, tfe_env* env, cn_models* models);
void cn_chunk_end(cn_chunk* chunk, tfe_env* env, cn_models* models);
// Every new character becomes a one-syllable word read with its default lexicon reading; a symbol a
// word without reading.
void cn_analyse_chunk(tfe_env* env, cn_models* models, cn_chunk* chunk);
// The letter and hyphen pass: a hyphen before a letter is stepped over; a lone English word "a"
// gets unit kind 0x75 (read as a letter) when it is the only word, or the next word is English and
// it is the last word or the next word is one letter long too.
void cn_letter_pass(cn_chunk* chunk);
// Completes the chunk and moves its syllables into the sentence as units; a non-zero option reads
// the chunk's first character with its surname reading.
void cn_sentence_finish(tfe_env* env, cn_models* models, cn_chunk* chunk, cn_sentence* sentence, bool prosody_given,
                        int option);
void cn_sentence_close(tfe_env* env, cn_sentence* sentence);
void cn_sentence_add_syllable(tfe_env* env, cn_sentence* sentence, const std::uint8_t codes[2], std::uint8_t tone);

// Position helpers over the sentence (level L: a boundary of L or more before a syllable ends a unit).
int cn_unit_start(const cn_sentence* s, int k, int level);
int cn_unit_end(const cn_sentence* s, int k, int level);
int cn_unit_size(const cn_sentence* s, int k, int level);
// Units of level L from the edge of the enclosing level-E unit to syllable k's, counting its own.
int cn_units_before(const cn_sentence* s, int k, int level, int enclosing);
int cn_units_after(const cn_sentence* s, int k, int level, int enclosing);
// 'H', 'T', 'A' or 'M': the place of syllable k's level-L unit in its level-E unit.
char cn_unit_letter(const cn_sentence* s, int k, int level, int enclosing);
// 'H', 'T', 'A' or 'M': the place of a unit inside syllable k (a trailing pause is not the last).
char cn_phone_letter(const cn_sentence* s, int k, int unit);
// The boundary levels before and after syllable k's level-2 unit.
int cn_level_before_word(const cn_sentence* s, int k);
int cn_level_after_word(const cn_sentence* s, int k);
int cn_position_code(const cn_sentence* s, int k);
bool cn_kind_matches(int kind, int pattern);
std::uint8_t cn_position_byte(const cn_sentence* s, int position);

// Pinyin (or jyutping in mode 4) of a syllable code with its tone digit; answers the length.
int cn_syllable_text(std::uint16_t code, std::uint8_t tone_byte, int mode, char* buffer, int capacity);

struct cn_factory {
  const fe_op* ops;
  section_set* sections;
  audio_sink* audio;
  fe_listener** listeners;
  unit_sink* units;
  std::uint8_t display_form;
  const fe_id* speaker;
  std::uint8_t style;
  fe_word text_range;
  const fe_language* internal_language;
  std::int32_t supports_chinese;
  std::int32_t supports_feature10;
  std::uint8_t number_strategy;
  std::uint8_t one_reading;
  std::int32_t prosody_marks;
  std::uint8_t en_word_mode;
  fe_word top_level_disabled;
  fe_word taiwan_rules;
  std::uint8_t user_mode;
  fe_word state;
  std::uint16_t speed;
  std::uint16_t speed_constant;
  std::uint16_t speed_base;
  fe_word volume;
  fe_word prompt_switch;
  void* player_loader;
};

struct cn_instance {
  const fe_op* ops;
  cn_factory* factory;
  cn_models models;
  std::int32_t special_lexicon;
  voice_resources voice;
  cn_work* work;
  std::int32_t user_mode;
  fe_stream* pattern_table;
  unit_adapter adapter;
  emitter_state emit_state;
  std::uint8_t number_mode;
};

fe_object* chinese_stage_create(tfe_env* env, section_set* sections, void* player_loader, audio_sink* audio,
                                fe_listener** listeners, unit_sink* units);
// The maker entry over the instance's section set.
fe_object* chinese_stage_make(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners);

// Item handling, exposed for tests.
void cn_add_text(tfe_env* env, cn_instance* s, int kind, const char* text, int length);
void cn_add_digit_string(tfe_env* env, cn_instance* s, const char* text, int length, bool yao);
void cn_add_number(tfe_env* env, cn_instance* s, const char* text, int length);
void cn_user_reading(tfe_env* env, cn_instance* s, const char* text, int length, bool user_form);
void cn_flush(tfe_env* env, cn_instance* s, bool final);
void cn_fixup(cn_chunk* chunk);
// The prompt check of user mode 3: a chunk matching a prompt list entry is handed to the prompt
// player. This engine has no player loader, so prompt data counts as absent: always false.
bool cn_prompt_check(tfe_env* env, cn_instance* s);
void cn_adapter_fill(unit_adapter* adapter, cn_chunk* chunk, const fe_id* speaker);
