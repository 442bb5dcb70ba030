#pragma once
// English prosodic grouping and accent placement. Grouping joins the syllables of a sentence into
// prosodic groups by the chunking rules (or takes every word as a group), writes the group starts
// into the utterance's segment list and, where a group swallows a word boundary, lowers it to 1,
// moves a final consonant into the next syllable and unstresses one-syllable words. Accents come
// from an ensemble of 30 trees; phrase-final syllables get boundary tones from a pattern chosen by
// a hash of the sentence text.
//
// Grouping section {7087956b-…}: uint32 size n of the head area (the chunking tests, size
// included), then at n the chunking rule trees. Accent section {3826ca7e-…}: 30 uint32 tree
// offsets, at each a tree of en_tree.h's layout; the tree section {22a880a1-…} is opened with it.
#include <cstdint>

#include "engine/text/normalise/en_tree.h"
#include "engine/text/normalise/fe_types.h"

struct fe_stream;
struct section_set;
struct tfe_env;
struct token_window;
struct utterance;

extern const fe_id en_group_id;
extern const fe_id en_accent_id;
extern const fe_id en_accent_tree_id;

inline constexpr int en_accent_trees = 30;
inline constexpr int en_accent_features = 25;

fe_stream* en_group_load(tfe_env* env, section_set* sections);
void en_group_unload(tfe_env* env, fe_stream* stream);
void en_group_syllables(tfe_env* env, fe_stream* stream, utterance* utt, bool prosody_marks);
void en_join_syllable(utterance* utt, int s);

struct en_accent_model {
  fe_stream* stream;        // the accent trees' section, loaded
  const std::uint8_t* bytes;
  std::uint32_t size;
  en_tree trees[en_accent_trees];
  en_tree companion;        // the tree section opened with it
  bool companion_loaded;
};

// Opens the accent model; true with no model when its section is missing (stream null), false
// after a failed read or a malformed model.
bool en_accent_load(tfe_env* env, en_accent_model* model, section_set* sections);
void en_accent_unload(tfe_env* env, en_accent_model* model);
void en_accent_features_of(const utterance* utt, int s, std::uint8_t* features);
void en_accent_syllables(tfe_env* env, const en_accent_model* model, utterance* utt);
void en_boundary_tones(utterance* utt, const token_window* window);
void en_place_accents(tfe_env* env, const en_accent_model* model, utterance* utt, const token_window* window);
int en_text_hash(const utterance* utt);
