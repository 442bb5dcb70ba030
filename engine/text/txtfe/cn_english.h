#pragma once
// English words inside Chinese text: each English run of the Chinese phrase becomes syllables of
// the phrase with phones in the code set shared with Chinese (81-127), stress codes (2 primary, 3
// secondary, 4 first vowel of a word without given stress, 1 unstressed) and one prosodic word a
// word (pieces of 15 syllables). The word decisions are the English transcription's: words always
// spelled, the lexicon with prefixes and suffixes, the letter-to-sound and stress trees, and the
// automatic spelling decision.
#include <cstdint>

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

// Analyses the pending English run of the phrase (the Chinese processor's `english_run`). Nothing
// happens without the English lexicon or when the run holds a byte that is not an ASCII letter,
// an apostrophe or a hyphen. A word whose syllables or phones would pass the phrase's capacity is
// left out with the rest of the run (the phrase flagged fe_cn_phrase_cut).
void fe_en_mixed_run(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase);

// English phone codes (1-47) to shared codes in place; 48 and above become 0.
void fe_map_phones_mixed(std::uint8_t* phones, int count);
// A word of at most 3 letters that is always spelled ("US", "LED", ...; exact case).
bool fe_is_abbrev(const std::uint8_t* letters, int count);
// Whether a letter is one of a e i o u y in either case.
bool fe_has_vowel_letter(const std::uint8_t* letters, int count);
// The shared phone codes of the letters' names (room for 6 a letter; the English spelling's names,
// R with its r: 108 89) and each letter's syllables:
// `first` gets the first phone of every syllable, `stress` its stress code (2; the second
// syllable of W 1). Answers the syllable count; `phones` out: the phone count.
int fe_letter_phones_mixed(std::uint8_t* out, int letters, const std::uint8_t* text, std::uint16_t* first,
                           std::uint8_t* stress, int* phones);

}  // namespace txtfe
