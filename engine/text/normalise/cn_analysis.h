#pragma once
// Word analysis of a Chinese chunk: least-cost segmentation over the Mandarin lexicon and the user
// lexicons with the syllables' readings, regrouping of numerals, prosodic-word boundaries and the
// tone rules for particles, third tones, 一 and 不.
//
// Per syllable the chunk keeps a word-length byte (n on a word's first syllable, then -1, -2, ...)
// and a grouping byte (same scheme; on a group's first syllable the low four bits give its syllable
// count and the high four bits its structure code: a boundary mask read from bit 0, so 0x24 is
// 2 + 2, 0x13 is 1 + 2, 0x14 is 1 + 3 and 0x44 is 3 + 1).
#include <cstdint>
#include <string>

#include "engine/text/normalise/fe_types.h"

struct cn_chunk;
struct cn_models;
struct section_set;

// Syllable flag bits of the analysis (beside those of cn_stage.h).
enum : std::uint16_t {
  cn_flag_user_word = 0x8,    // a user-lexicon word or one of its group starts
  cn_flag_read = 0x80,        // reading already set
  cn_flag_rule_read = 0x400,  // reading set by the analysis from a user entry or a table
};

// The numeral characters (GBK, big-endian); a character's position is its code: 0..21 digits,
// 22 and above units. Code 32 stands for the pair 分之 inside a word.
extern const std::uint16_t cn_numeral_chars[32];
// Group sizes of a digit run, by syllable count 0..8.
extern const char* const cn_digit_group_patterns[9];
// The 23 modal particles.
extern const std::uint16_t cn_modal_particles[23];

// Segments and reads the chunk's new characters, then regroups numerals.
void cn_segment(tfe_env* env, cn_models* models, cn_chunk* chunk);
// The code of a GBK character in cn_numeral_chars, or -1.
int cn_numeral_code(std::uint16_t character);

void cn_group_numerals(tfe_env* env, cn_chunk* chunk, int first);
// Groups the run first..last by its codes (one per syllable; 32 on both syllables of 分之).
void cn_group_spelled_numeral(tfe_env* env, cn_chunk* chunk, int first, int last, const std::int8_t* codes);
void cn_group_digit_string(tfe_env* env, cn_chunk* chunk, int first, int last);

// The prosodic-word section {1a2d8b27-...}: the pass runs only when it is present and its body fits.
void cn_pw_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_pw_unload(tfe_env* env, cn_models* models);
// Splits groups longer than four syllables and writes the levels of group starts (2) and of the
// syllables inside a group (0), from the first syllable on.
void cn_predict_prosodic_words(tfe_env* env, cn_models* models, cn_chunk* chunk, int first);

// Tone rules over the chunk's syllables (Mandarin only): sentence-final particle, third-tone
// sandhi, 不 and 一.
void cn_tone_rules(tfe_env* env, cn_models* models, cn_chunk* chunk);
void cn_third_tone_sandhi(tfe_env* env, cn_models* models, cn_chunk* chunk);

// Context rules (section {875db0e3-...}: uint16 count, then per rule a uint16 length and the rule
// text) with the tone-class dictionary {ce10134c-...}. A rule: condition items LETTER NUMBER (tests),
// "):", then action items N(...). Mandarin only; the rules are consulted only when the text holds a
// reduplication (AA, ABA) or one of the trigger characters.
extern const std::uint16_t cn_rule_triggers[29];

struct match_state_out {
  int item_count;
  int numbers[16];  // the consuming items' numbers, in order
  bool consecutive;
};

void cn_rules_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_rules_unload(tfe_env* env, cn_models* models);
void cn_apply_context_rules(tfe_env* env, cn_models* models, cn_chunk* chunk, int first);
// -1 when the text from the syllable holds a reduplication or a trigger character, else 0.
int cn_has_rule_trigger(const cn_chunk* chunk, int first);
// -1 when the rule matches at the syllable: the last syllable consumed and the collected characters.
int cn_rule_match(tfe_env* env, cn_models* models, cn_chunk* chunk, int start, const char* rule, int length,
                  int* end, std::string* collected, match_state_out* out);
void cn_rule_apply(tfe_env* env, cn_models* models, cn_chunk* chunk, int start, int end, const char* rule,
                   int length, const std::string& collected, const match_state_out& state);
void cn_rule_actions(tfe_env* env, cn_models* models, cn_chunk* chunk, int start, int end, const char* actions,
                     int length);
// The tone-class digit of a word of 2-4 characters, or an empty string.
void cn_tone_class(tfe_env* env, cn_models* models, const char* word, int length, char* out);

// Part-of-speech tagging: trigram section {26508d1f-...} (u8, u8 n, n byte pairs, then 14 x 14 x 14
// uint16 costs); without it every transition costs 75086 and the lexicon weights decide.
struct fe_stream;
void cn_pos_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_pos_unload(tfe_env* env, cn_models* models);
// Writes one POS code per word into its first syllable (second-order Viterbi; emission weight x 267;
// 地 between an adverb and a verb and 得 after a verb favoured by 10000).
void cn_tag_pos(tfe_env* env, cn_models* models, cn_chunk* chunk);
// The uint16 cost of the classes' transition, 0xFFFF when a class is 14 or there is no table.
std::uint16_t pos_trigram_cost(int c1, fe_stream* stream, tfe_env* env, std::uint32_t header, int c2, int c3);
int pos_class(int code);

// Reading selection after tagging: with the surname flag the first syllable's surname reading (55
// characters); then the special words 朝阳 as a place (POS 10, chao2) and 更新 as a verb (geng1).
// Codes are syllable codes ((row + 1) << 4 | tone); 0xFFFF when the table has none.
void cn_pick_readings(tfe_env* env, cn_models* models, cn_chunk* chunk, bool surname);
std::uint16_t cn_surname_reading(std::uint16_t character);
std::uint16_t cn_special_word_reading(const char* text, int length, int pos);
