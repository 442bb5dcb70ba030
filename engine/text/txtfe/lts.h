#pragma once
// Letter-to-sound and stress prediction for English words the lexicon does not know: each letter
// has a fixed list of outputs (no phone, one phone or two), and a decision tree per letter picks
// one from the letter's context; a further tree gives each syllable of such a word its stress.
// The 25 trees are sections of the resource file walked in place on every decision; only each
// tree's head (flag, feature count and value counts) is held in memory.
//
// Tree section: u32 has-value flag, u32 feature count n (at most 32), n u32 value counts (0: a
// numeric feature), then the nodes; node addresses are byte offsets from the section's start.
// A node's first byte g tests feature g & 0x1F; a target is hi, lo (hi below 0xC0: go to
// hi * 256 + lo; else a leaf of class hi & 0x1F with output byte lo, the lo byte absent when it
// is the node's last byte and the tree has no values):
//   0xE0-0xFF leaf (class g & 0x1F; with values the next byte is the output byte);
//   0x80-0x9F a value bit set of B = (count - 1) / 8 + 1 bytes and a target taken for its values;
//   0xC0-0xDF a count m and m {bit set, target} branches, the first holding the value taken;
//   0xA0-0xBF a target for each value from 1 to count - 1 (value 0 falls through; a two-valued
//             feature whose one target is an 0xE0 leaf takes it for 0 and falls through for 1);
//   0x00-0x7F g / 32 listed values and a target: matched by a listed value, or for a numeric
//             feature by a value above the first listed byte; a target of 0xE0 and up is a leaf
//             taken on a mismatch, 0xC0-0xDF a leaf taken on a match, else a jump on a match.
// A node that does not take its target falls through to the node after it. A value whose bit
// lies beyond its bit set is in no set.
#include <cstdint>

#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe {

inline constexpr std::uint32_t fe_tree_max_features = 32;

struct fe_tree {
  fe_stream* stream;  // null: the section is absent (the tree is empty)
  std::uint8_t has_value;
  std::uint32_t body;  // 8 + 4n
  std::uint32_t features;
  std::uint32_t counts[fe_tree_max_features];
};

// One output of a letter: its first phone (48 "0": no phone) and a second one or 0.
struct fe_lts_output {
  std::uint8_t first;
  std::uint8_t second;
};
struct fe_lts_list {
  std::uint16_t count;
  const fe_lts_output* outputs;
};

struct fe_lts_res {
  fe_tree stress;
  const fe_lts_list* lists[26];
  fe_tree letters[26];  // j and v (one output each) are never loaded
};

// Phone codes the trees and their callers name.
inline constexpr std::uint8_t fe_no_phone = 48;  // the "0" output: the letter is silent
inline constexpr std::uint8_t fe_first_vowel = 27;
inline constexpr std::uint8_t fe_last_vowel = 47;
inline bool fe_is_vowel(std::uint8_t phone) { return phone >= fe_first_vowel && phone <= fe_last_vowel; }

// Letters a word may have for the conversion (longer words are converted on their first 32); the
// output holds at most two phones a letter.
inline constexpr std::uint32_t fe_lts_max_letters = 32;

extern const fe_id fe_stress_tree_id;
extern const fe_id fe_letter_tree_ids[26];
// The output list of a letter (0 = a).
const fe_lts_list* fe_lts_letter_list(int letter);

// The class of the tree for the features; the output byte (255 when the tree has no values).
// A failed read drops the status word and answers 0.
std::uint8_t fe_tree_eval(std::uint8_t* output, fe_context* context, const fe_tree* tree,
                          const std::uint8_t* features);
// Opens the first section of the id and reads its head; an absent section leaves the tree empty
// (a head of more than 32 features too, logged).
void fe_tree_load(const fe_id* id, fe_stream_set* streams, fe_tree* tree, fe_context* context);
void fe_tree_free(fe_tree* tree, fe_context* context);

void fe_lts_load(fe_context* context, fe_lts_res* res, fe_stream_set* streams);
void fe_lts_free(fe_context* context, fe_lts_res* res);

// The phones of the letters (case ignored) into out (room for 2 x min(n, 32)); their number.
// When every letter is silent: again on the spelling with repeated letters collapsed, else each
// letter's first audible output. A letter whose tree is absent gives its first audible output.
std::uint32_t fe_lts(fe_context* context, const fe_lts_res* res, std::uint8_t* out, const std::uint8_t* letters,
                     std::uint32_t n);

// The stress tree's features of the syllable whose vowel is at `vowel` (32 bytes, the trainer
// builds its cases with the same function): 0 the vowel - 27, 1-4 the word's first four phones,
// 5-8 its last four, 9-13 the five phones before the vowel, 14-18 the five after it (0 outside
// the word), 19 and 20 the classes of the two syllables before (3 where there is none), 21 the
// syllable count, 22 the phone count; the rest 0.
inline void fe_stress_features(const std::uint8_t* phones, std::uint32_t n, std::uint32_t vowel, std::uint8_t previous,
                               std::uint8_t before_previous, std::uint32_t syllables, std::uint8_t out[32]) {
  auto at = [&](long i) -> std::uint8_t { return i >= 0 && i < static_cast<long>(n) ? phones[i] : 0; };
  for (int k = 0; k < 32; ++k) out[k] = 0;
  out[0] = static_cast<std::uint8_t>(phones[vowel] - fe_first_vowel);
  for (int k = 0; k < 4; ++k) {
    out[1 + k] = at(k);
    out[5 + k] = at(static_cast<long>(n) - 4 + k);
  }
  for (int k = 0; k < 5; ++k) {
    out[9 + k] = at(static_cast<long>(vowel) - 5 + k);
    out[14 + k] = at(static_cast<long>(vowel) + 1 + k);
  }
  out[19] = previous;
  out[20] = before_previous;
  out[21] = static_cast<std::uint8_t>(syllables > 255 ? 255 : syllables);
  out[22] = static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

// A syllable of the English transcription as the stress prediction reads and writes it.
struct fe_en_syll {
  std::uint8_t stress;    // 10 primary, 9 secondary, 1 first vowel without given stress, 0 none
  std::uint8_t boundary;  // after the syllable: 1 inside a word, 2 word end, 4, 8 comma, 10 sentence end
  std::uint16_t first_phone;
  const std::uint8_t* text;  // the word's text
};

// Stresses the s syllables of a word of n phones (first phones relative to the word): one
// syllable gets 1; otherwise the tree's class of each syllable becomes 0, 10, 9 or 0.
void fe_en_stress(const fe_lts_res* res, fe_en_syll* syllables, std::uint32_t n, const std::uint8_t* phones,
                  fe_context* context, std::uint32_t s);

// A syllable of an English word in mixed Chinese text: its first phone (relative to the word's
// English phones), the tree's class kept for the syllables after it, and its stress code.
struct fe_unit_syll {
  std::uint16_t first_phone;
  std::uint8_t cls;
  std::uint8_t stress;  // 1, 2, 3 for classes 0, 1, 2; 0 for class 3; a one-syllable word 2
};
void fe_en_stress_units(const fe_lts_res* res, fe_unit_syll* syllables, std::uint32_t n, const std::uint8_t* phones,
                        fe_context* context, std::uint32_t s);

}  // namespace txtfe
