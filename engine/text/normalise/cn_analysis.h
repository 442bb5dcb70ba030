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

// Long-word splitting with the split dictionary {dd4a748b-...} (opened with the context rules):
// uint16 count, 8-byte entries sorted by their 4-byte key (two GBK characters) with the offset of
// a candidate block: uint16 count f, f further-character counts, f uint32 offsets; at each the
// further characters and a bit mask of word starts (bit j for the span's (j + 2)-th syllable).
void cn_split_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_split_unload(tfe_env* env, cn_models* models);
void cn_split_long_words(tfe_env* env, cn_models* models, cn_chunk* chunk, int first);
// The candidate-block offset of a 4-byte key, 0 when absent.
std::uint32_t cn_split_lookup(tfe_env* env, cn_models* models, const char* key);
// 255 when no candidate applies, 0 when the chunk's word starts agree with the candidate's mask,
// 1 when the span (word start .. *end) must be divided again; *mask receives the candidate's mask.
int cn_split_check(tfe_env* env, cn_models* models, const cn_chunk* chunk, int start, std::uint32_t block, int* end,
                   std::uint8_t* mask);
// Cuts the span at the mask's word starts and divides each piece into lexicon words.
void cn_split_span(tfe_env* env, cn_models* models, cn_chunk* chunk, int start, int end, const std::uint8_t* mask,
                   int first);
// Places the word of `chars` characters at syllable k when the lexicon has it (answers chars, else
// 0); a piece after the segment's first joins the group before it while that stays under five.
int cn_place_word(tfe_env* env, cn_models* models, cn_chunk* chunk, int k, const char* text, int chars,
                  bool first_piece, int placed, int first);

// Name recognition: the name-pattern trie {41005f49-...} (uint16, uint16 root child count, nodes
// from byte 4: bits 0-7 role letter, 8-14 child count, 15 terminal, 16-31 first child offset; a
// terminal node is followed by its pattern value: bits 0-15 threshold, 16-23 POS, 24-27 words
// before the name, 28-31 words in the name). Without the section no pass runs.
extern const std::uint16_t cn_translit_chars[4];
void cn_names_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_names_unload(tfe_env* env, cn_models* models);
// Finds names from the first new syllable on and merges each into one word with its groups.
void cn_find_names(tfe_env* env, cn_models* models, cn_chunk* chunk, int first);
// Lengthens the group of a 2-, 3- or 4-syllable word at syllable k by the syllable after it.
void cn_extend_word(int k, cn_chunk* chunk);

// The prosodic-word section {1a2d8b27-...}: the pass runs only when it is present and its body fits.
void cn_pw_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_pw_unload(tfe_env* env, cn_models* models);
// Splits groups longer than four syllables and writes the levels of group starts (2) and of the
// syllables inside a group (0), from the first syllable on.
void cn_predict_prosodic_words(tfe_env* env, cn_models* models, cn_chunk* chunk, int first);

// Phrase prediction: the phrase model {dcf706f0-...} with {6197f7cb-...}; without it no pass runs.
struct prosody_item;
void cn_pph_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_pph_unload(tfe_env* env, cn_models* models);
// Fills one boundary item per word (two fillers before, three after); answers their count.
void prosody_features(tfe_env* env, cn_models* models, cn_chunk* chunk, prosody_item* items, int* count);
// Model scores of the word boundaries turned into break probabilities out of 256.
void prosody_score(tfe_env* env, cn_models* models, cn_chunk* chunk, prosody_item* items, int count);
// Raises the level after the last syllable of every word chosen as a phrase end from 2 or 3 to 4:
// no break between 十 百 千 点 and a digit; a 0x40 mark forces one, a user group start (0x08)
// forbids one, a fixed level (0x20) keeps what it is, and elsewhere a break needs level 2.
void cn_predict_phrases(tfe_env* env, cn_models* models, cn_chunk* chunk);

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
// Polyphone programs: the header (key counts and tables of one- and two-character words, POS
// letters), then per key a program: uint16 bonus, uint8 candidate counts (low four bits the first
// syllable's), uint16 candidate codes, rules (uint16 length, two condition items, int16 score,
// uint8 score index, uint8). POS letters score from the index after the candidates.
inline constexpr int cn_poly_scores = 20;
struct cn_poly_state;
void cn_poly_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_poly_unload(tfe_env* env, cn_models* models);
// The key's index (bisection), or -1.
int cn_poly_find(tfe_env* env, cn_models* models, const char* key, int chars);
// Reads the key's program into the state; -1 when found.
int cn_poly_open(const char* key, int chars, cn_poly_state* state, tfe_env* env);
// Runs the program's rules; -1 when any fired.
int cn_poly_eval(cn_poly_state* state, tfe_env* env);
// A condition item: ops 0 range empty, 1 not empty, 2/3 a word has / none has a POS letter, 4/5
// a word is / none is one of the texts, 6/7 a word holds / none holds one of the characters, 9
// always. Positions below 50 count from the word being decided; with `chain`, 50 and above from
// `previous`. Answers the byte after the item when true (and the word that matched), else null.
const std::uint8_t* cn_poly_item(const std::uint8_t* item, int previous, cn_poly_state* state, bool chain,
                                 int* matched);
void cn_poly_choose(cn_poly_state* state, tfe_env* env);
std::uint16_t cn_surname_reading(std::uint16_t character);
std::uint16_t cn_special_word_reading(const char* text, int length, int pos);
