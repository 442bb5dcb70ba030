#pragma once
// English syllable splitting: a word's phones cut into syllables by fixed phonotactic rules
// (onset pairs tr dr tw dw kw gw, clusters ending in l, nasal codas, vowel hiatus), each syllable
// given the stress byte of its vowel.
#include <cstdint>

#include "engine/text/txtfe/lts.h"

namespace txtfe {

// Phones a word may have for the split (the callers' longest: rule words of 30 letters, two
// phones each, stay below).
inline constexpr std::uint32_t fe_syllable_max_phones = 64;

// Writes the syllables' stress, boundary (1 inside the word, 2 the last) and first phone (from
// the word's start) and answers their number; stress bytes per phone, or null (stress 0). A word
// of one phone is one syllable of stress 1; words past 64 phones are split on their first 64.
std::uint32_t fe_syllabify(fe_en_syll* out, const std::uint8_t* phones, std::uint32_t n, const std::uint8_t* stress);

}  // namespace txtfe
