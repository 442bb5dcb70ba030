#pragma once
// Letter-to-sound and stress of English words missing from the lexicon: per letter a list of phone
// classes (a class is one or two phones; the byte "0" means the letter is silent) and, for letters
// with more than one class, a decision tree over the letter's context that picks the class; a
// stress tree gives each syllable's class (0 unstressed, 1 primary, 2 secondary).
// Letter tree features: 0-3 the letters at i-4..i-1, 4-7 the letters at i+1..i+4 (letter - 'a', 26
// outside the word), 8-10 the phones written at j-3..j-1 (0 before the start), 11 the last phone
// written that is not silent. Stress tree features: 0 the syllable's vowel - 27, 1-4 the word's
// first four phones, 5-8 its last four, 9-13 the five phones before the vowel, 14-18 the five after
// it, 19 the previous syllable's class (3 for the first), 20 the class two back (3 for the first
// two).
#include <cstdint>

#include "engine/text/normalise/en_tree.h"
#include "engine/text/normalise/fe_types.h"

struct section_set;
struct utt_syllable;

inline constexpr int en_lts_max_classes = 16;
inline constexpr std::uint8_t en_lts_silent = 48;  // the byte "0"

struct en_lts_model {
  en_tree trees[27];  // 0 the stress tree, 1-26 the letters a-z
  std::uint8_t classes[26][en_lts_max_classes][2];
  std::uint8_t class_count[26];
  bool loaded[27];
};

extern const fe_id en_lts_tree_ids[27];

// The letter's phone class list in its printed form ("aa|ah|eh r|0"); null outside a-z.
const char* en_lts_class_text(int letter);
// Fills the class lists only (no trees).
void en_lts_classes(en_lts_model* model);
// Loads the class lists, the tree of each letter with more than one class, then the stress tree;
// false (status cleared, what was loaded freed) when a tree is missing or malformed.
bool en_lts_load(tfe_env* env, en_lts_model* model, section_set* sections);
void en_lts_unload(tfe_env* env, en_lts_model* model);
// Phones for the letters of the word (at most max written); answers their number.
int en_lts(tfe_env* env, const en_lts_model* model, std::uint8_t* phones, const char* word, int len,
           int max = 64);
// Writes the stress byte (0, 1, 9 or 10) of each of count syllables of a word of len phones.
void en_stress(tfe_env* env, const en_lts_model* model, const std::uint8_t* phones, int len, utt_syllable* syllables,
               int count);
