#pragma once
// Phrase-break picking over boundary items: one item per word with its break and no-break scores,
// a length prior per language, and the logistic table that turns score differences into break
// probabilities.
#include <cstdint>

struct prosody_item {
  std::uint16_t feature;    // word feature: 0 unknown, 1 boundary filler, else 2 + the word's number
  std::uint8_t syllables;   // syllable count
  std::uint8_t pos;         // POS code
  std::int16_t last;        // index of the word's last syllable
  std::int32_t b;           // break score (after picking: 256 break, 0 none)
  std::int32_t n;           // no-break score
};

// Phrase-length priors, indexed by syllables since the last break.
inline constexpr int prosody_prior_cn_limit = 23;
inline constexpr int prosody_prior_en_limit = 20;
extern const std::int32_t prosody_prior_cn[prosody_prior_cn_limit];
extern const std::int32_t prosody_prior_en[prosody_prior_en_limit];

// 700 entries, entry d = round(1024 * e^((d + 1) / 100)), computed on first use.
const std::int32_t* prosody_logistic();

// Turns scores into a break probability out of 256 (B) and its complement (N); equal scores are
// left as they are.
void prosody_probability(prosody_item* item);

// Sum of the syllable counts of items from..to (inclusive).
int prosody_sum_syllables(const prosody_item* items, int from, int to);

// Marks every item a break (B = 256, N = 0) or not (B = 0, N = 256) with the prior of kind 1
// (Chinese) or 2 (English); the last item always breaks.
void phrase_break_pick(prosody_item* items, int count, int kind);
