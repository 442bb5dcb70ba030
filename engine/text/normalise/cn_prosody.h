#pragma once
// Phrase-break picking over boundary items: one item per word with its break and no-break scores,
// a length prior per language, and the logistic table that turns score differences into break
// probabilities.
#include <cstdint>

struct tfe_env;
struct fe_stream;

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

// The phrase model's feature tables: table 0 holds the bias (no keys); tables 1..64 are keyed by
// word features, POS codes and syllable counts of the six words around a boundary. A table: uint32
// end offset E of its keys, the sorted little-endian keys (1, 2 or 4 bytes wide by table), then
// from E one 16-bit value per key, high byte first: bits 0-13 magnitude, bit 14 negative, bit 15
// applies to the break score too.
inline constexpr int prosody_table_count = 65;

// The position of a key in a sorted list, or -1.
int prosody_find_u32(const std::uint32_t* keys, int count, std::uint32_t key);

// Scores the boundaries of `items` (two leading fillers, one item per word, three trailing
// fillers; item 2 + w is the boundary after word w) with the tables at the given offsets of the
// stream. A found value v is added to N, and subtracted from B too when its bit 15 is set.
// `syllables` is the total the tables 63 and 64 count from.
void prosody_cart_apply(tfe_env* env, fe_stream* stream, int syllables, const std::uint32_t* tables,
                        prosody_item* items, int count);
