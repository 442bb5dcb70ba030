#pragma once
// English words inside Chinese text: the words of an English chunk are pronounced with the English
// path's decisions (letters read as letters, lexicon analysis, letter-to-sound with stress) and
// written into the Chinese chunk as units (global phone numbers) grouped into syllables of kind 2,
// at most 15 syllables to a group. Tone bytes of English syllables: 2 primary, 3 secondary, 4 the
// stress of a one-syllable word, 1 unstressed, 0 not set.
#include <cstdint>

#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_lts.h"

struct cn_chunk;
struct cn_models;
struct en_candidate;
struct en_lts_model;
struct lexicon;
struct section_set;
struct tfe_env;

// The English models of the Chinese stage.
struct cn_english_models {
  lexicon lex;
  en_lts_model lts;
  bool lts_open;
};

// Opens them when the file has the English lexicon (models->english stays null without it);
// false after a failure. `cn_english_unload` frees them.
bool cn_english_load(tfe_env* env, cn_models* models, section_set* sections);
void cn_english_unload(tfe_env* env, cn_models* models);
// Pronounces the chunk's English text from its first unanalysed byte.
void en_chunk_words(tfe_env* env, cn_models* models, cn_chunk* chunk);
// Reads an English phone string into the chunk.
void en_chunk_phone_string(cn_chunk* chunk, const char* text, int length);
// Syllable records of letters read as letters, whose units start at first_unit; answers the count.
int en_letters_layout(cn_chunk* chunk, const char* letters, int count, int first_syllable, int first_unit,
                      int unit_count);
// English phone codes to global numbers in place (48 and above become 0).
void en_phones_to_units(std::uint8_t* phones, int count);
// Global numbers 81..127 back to English phone codes (others 0).
void units_to_en_phones(const std::uint8_t* units, int count, std::uint8_t* out);
int bytes_has(int count, std::uint8_t byte, const std::uint8_t* set);
// Groups units into syllables from first_syllable on; stress (optional) holds an English stress
// code per unit. Answers the syllable count.
int en_unit_syllables(cn_chunk* chunk, int first_syllable, int first_unit, int unit_count, const std::uint8_t* stress);
// Writes the units of a lexicon analysis at first_unit; answers false on a failed read.
bool en_lex_expand(const char* word, const en_candidate& candidate, int* unit_count, tfe_env* env, lexicon* lex,
                   const en_lts_model* lts, cn_chunk* chunk, int first_unit, std::uint32_t* entry,
                   std::uint8_t* stress);
int en_is_short_acronym(const char* word, int length);
// Stress of a letter-to-sound word as tone bytes of its syllables (first units relative to units).
void en_unit_stress(tfe_env* env, const en_lts_model* lts, const std::uint8_t* units, int unit_count,
                    cn_chunk* chunk, int first_syllable, int syllable_count, int first_unit);
