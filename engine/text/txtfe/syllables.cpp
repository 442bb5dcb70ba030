/*
 * Cuts a word's phone codes into syllables by deciding, for each pair of neighbours, whether they
 * stay together. Five passes set bind flags and never clear one, so the order of the passes
 * matters. A last loop closes a syllable at each unbound position and writes its record.
 */
#include "engine/text/txtfe/syllables.h"

namespace txtfe {

namespace {

bool syll_vowel(std::uint8_t p) { return p >= 27 && p <= 47; }
bool syll_consonant(std::uint8_t p) { return p >= 1 && p <= 24; }
bool syll_nasal(std::uint8_t p) { return p == 22 || p == 21 || p == 24; }
bool syll_glide(std::uint8_t p) { return p == 26 || p == 25; }
bool syll_onset_pair(std::uint8_t a, std::uint8_t b) {
  return ((a == 7 || a == 19) && (b == 10 || b == 26)) || ((a == 8 || a == 20) && b == 26);
}
bool syll_keeps_l(std::uint8_t p) {
  return p == 8 || p == 6 || p == 20 || p == 18 || p == 1 || p == 26 || p == 15 || p == 17 || p == 5;
}

}  // namespace

// out needs room for one record per phone, up to 64, since a run of vowels splits at every phone.
// Phones 27, 1, 2, 27 give two syllables, with first_phone 0 and 2.
std::uint32_t fe_syllabify(fe_en_syll* out, const std::uint8_t* phones, std::uint32_t n, const std::uint8_t* stress) {
  if (n == 0) return 0;
  if (n == 1) {
    out[0].stress = 1;
    out[0].boundary = 2;
    out[0].first_phone = 0;
    return 1;
  }
  if (n > fe_syllable_max_phones) n = fe_syllable_max_phones;
  // bind[i] keeps phone i in the syllable of phone i + 1.
  bool bind[fe_syllable_max_phones] = {};
  const std::uint32_t last = n - 1;  // bind flags exist for 0 .. n - 2
  // 1. Onset pairs.
  for (std::uint32_t i = 0; i < last; ++i)
    if (syll_onset_pair(phones[i], phones[i + 1])) bind[i] = true;
  // 2. A consonant before a vowel; a consonant that keeps a following l.
  for (std::uint32_t i = 0; i < last; ++i) {
    if (phones[i] >= 1 && phones[i] <= 23 && syll_vowel(phones[i + 1])) bind[i] = true;
    else if (syll_keeps_l(phones[i]) && phones[i + 1] == 23) bind[i] = true;
  }
  // 3. Codas, upwards.
  for (std::uint32_t i = 0; i < last; ++i) {
    if (bind[i]) continue;
    const std::uint8_t a = phones[i];
    const std::uint8_t b = phones[i + 1];
    const bool next_bound = i + 1 < last && bind[i + 1];
    if (next_bound) {
      if ((syll_consonant(a) && (b == 26 || b == 10)) || (b == 25 && syll_vowel(a))) {
        bind[i] = true;
        ++i;
      }
      continue;
    }
    if ((syll_nasal(b) && syll_vowel(a)) || (syll_glide(a) && syll_vowel(b)) || (syll_glide(b) && syll_vowel(a))) {
      bind[i] = true;
      // The skip leaves the next position open: 27, 25, 27 binds only the first pair, so the
      // second vowel starts its own syllable.
      ++i;
    } else if (syll_glide(a) && syll_glide(b)) {
      bind[i] = true;
    } else if (syll_consonant(a) && b == 23) {
      bind[i] = true;
      ++i;
    }
  }
  // 4. Consonant codas.
  for (std::uint32_t i = 0; i < last; ++i)
    if (!bind[i] && !(i + 1 < last && bind[i + 1]) && syll_consonant(phones[i + 1])) bind[i] = true;
  // 5. Consonant onsets.
  for (std::uint32_t i = 0; i < last; ++i) {
    if (bind[i]) continue;
    // Phone i would be a syllable by itself here, so a consonant is joined to what follows.
    if (i == 0 || !bind[i - 1]) {
      if (syll_consonant(phones[i])) bind[i] = true;
    } else if (i >= 3 && !bind[i - 2] && syll_consonant(phones[i]) && syll_consonant(phones[i - 1])) {
      bind[i] = true;
    }
  }
  // Emit: every position that is not bound closes a syllable.
  std::uint32_t count = 0;
  std::uint32_t start = 0;
  std::uint8_t current = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    // With several vowels the last one's stress counts; a syllable without a vowel gets 0.
    if (syll_vowel(phones[i])) current = stress != nullptr ? stress[i] : 0;
    if (i < last && bind[i]) continue;
    out[count].stress = current;
    out[count].boundary = 1;
    out[count].first_phone = static_cast<std::uint16_t>(start);
    ++count;
    start = i + 1;
    current = 0;
  }
  out[count - 1].boundary = 2;
  return count;
}

}  // namespace txtfe
