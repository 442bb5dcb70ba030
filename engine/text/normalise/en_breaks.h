#pragma once
// English phrase breaks: every word juncture of a sentence is scored by the shared phrase model
// (`prosody_cart_apply`), the scores become break probabilities, fixed expressions of the lexicon
// and the juncture word table overrule them, the English length prior picks the breaks, and a
// chosen break raises the level of the word's last syllable to 4.
//
// Model sections: A {d9c0fa35-…} (uint32 T; the sorted uint32 lexicon entry ids of the word
// features up to T; at T the 65 table offsets), B {d787422f-…} (sorted 16-byte records: a word of
// at most 15 bytes padded with zero bytes, then its value), C {89bd032a-…} (opened, not read).
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct fe_stream;
struct lexicon;
struct prosody_item;
struct section_set;
struct tfe_env;
struct utterance;

extern const fe_id en_break_ids[3];

struct en_break_model {
  fe_stream* a;
  fe_stream* b;
  fe_stream* c;
};

// Opens the three sections (a missing one stays null); false after a failed read.
bool en_break_load(tfe_env* env, en_break_model* model, section_set* sections);
void en_break_unload(tfe_env* env, en_break_model* model);
// Whether the model can run (sections A and B present).
bool en_break_ready(const en_break_model* model);

// The whole step over the utterance's words (the lexicon answers the fixed expressions).
void en_phrase_breaks(tfe_env* env, en_break_model* model, utterance* utt, lexicon* lex);

// The inner steps over the items (two leading fillers, one per word, three trailing fillers).
int en_break_features(tfe_env* env, en_break_model* model, const utterance* utt, prosody_item* items);
void en_break_scores(tfe_env* env, en_break_model* model, const utterance* utt, prosody_item* items, int count);
void en_break_fixed_expressions(tfe_env* env, lexicon* lex, const utterance* utt, prosody_item* items);
void en_break_word_table(tfe_env* env, en_break_model* model, const utterance* utt, prosody_item* items);
void en_break_apply(utterance* utt, const prosody_item* items);
// The stream offset of the value byte of the word's record in section B, or -1. `first` and
// `last` bound the records searched (byte offsets of the first record and of the last one).
int en_break_lookup(tfe_env* env, fe_stream* b, const char* word, int length, int first, int last);
