#include "engine/text/normalise/en_letters.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/en_utterance.h"

namespace {

// Letter names in English phone codes; "w" is d ah b + l y uw.
struct letter_name {
  unsigned char phones[6];
  unsigned char count;
  unsigned char first;  // phones of the first syllable
};
constexpr letter_name names[26] = {
    {{37}, 1, 1},         {{18, 44}, 2, 2},  {{1, 44}, 2, 2},  {{19, 44}, 2, 2},  {{44}, 1, 1},
    {{36, 5}, 2, 2},      {{16, 44}, 2, 2},  {{37, 2}, 2, 2},  {{31}, 1, 1},      {{16, 37}, 2, 2},
    {{8, 37}, 2, 2},      {{36, 23}, 2, 2},  {{36, 21}, 2, 2}, {{36, 22}, 2, 2},  {{40}, 1, 1},
    {{6, 44}, 2, 2},      {{8, 25, 47}, 3, 3}, {{28}, 1, 1},   {{36, 1}, 2, 2},   {{7, 44}, 2, 2},
    {{25, 47}, 2, 2},     {{17, 44}, 2, 2},  {{19, 29, 18, 23, 25, 47}, 6, 3},    {{36, 8, 1}, 3, 3},
    {{26, 31}, 2, 2},     {{15, 44}, 2, 2}};

bool is_vowel_letter(char c) {
  switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
    case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y': return true;
    default: return false;
  }
}

}  // namespace

int en_letter_phones(char letter, unsigned char* out, int* first_syllable) {
  int c = static_cast<unsigned char>(letter);
  if (c >= 'A' && c <= 'Z') c += 32;
  if (c < 'a' || c > 'z') return 0;
  const letter_name& n = names[c - 'a'];
  std::memcpy(out, n.phones, n.count);
  if (first_syllable != nullptr) *first_syllable = n.first;
  return n.count;
}

int en_has_vowel_letter(const char* text, int length) {
  for (int i = 0; i < length && text[i] != 0; ++i)
    if (is_vowel_letter(text[i])) return -1;
  return 0;
}

int en_read_as_letters(const char* text, int length) {
  if (length >= 27) return -1;
  if (length <= 0) return 0;
  char lower[27];
  bool has_lower = false;
  int run = 0;
  int repeat = 0;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (static_cast<unsigned char>(c) > 'Z') has_lower = true;
    if (c < 'a') c = static_cast<char>(c + 32);
    lower[i] = c;
    repeat = (i > 0 && lower[i - 1] == c) ? repeat + 1 : 1;
    if (repeat >= 3) return -1;
    const bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
    run = vowel ? 0 : run + 1;
    if ((run > 3 && length < 6) || (run > 5 && length < 8) || run > 6) return -1;
    if (run > 3 && !has_lower) {
      // Without lower-case letters so far; decided once the whole word is known to have none.
      bool later_lower = false;
      for (int j = i + 1; j < length && !later_lower; ++j) later_lower = static_cast<unsigned char>(text[j]) > 'Z';
      if (!later_lower) return -1;
    }
  }
  // A single letter is itself a run of the alphabet, and so are everyday two-letter words (hi, no,
  // of): only runs of three or more letters (abc, xyz) are spelt for being one.
  if (length == 1) return (text[0] == 'a' || text[0] == 'A') ? 0 : -1;
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
  if (length >= 3 && bytes_search(alphabet, 26, lower, length) != nullptr) return -1;
  if (length > 5) return 0;
  return (has_lower && en_has_vowel_letter(text, length) != 0) ? 0 : -1;
}

int en_utt_full(const utterance* u) {
  return (u->word_count >= utt_max_words || u->phone_count >= utt_max_phones ||
          u->syllable_count > utt_max_syllables)
             ? 1
             : 0;
}

int en_add_letters(utterance* u, const char* text, int length) {
  const int mode = u->word_mode;
  if (mode == 2 && en_has_vowel_letter(text, length) != 0) return 0;
  if (mode != 1 && mode != 2 && en_read_as_letters(text, length) == 0) return 0;
  if (mode == 1 && u->word_count + 1 > 95) return 2;
  if (length <= 0 || u->word_count >= utt_max_words - 1) return 2;
  int phones = 0;
  int syllables = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char p[6];
    int first = 0;
    const int n = en_letter_phones(text[i], p, &first);
    if (n == 0) continue;
    // Room is kept for the two closing sentinel syllables and phones.
    const int syl = n > first ? 2 : 1;
    if (u->phone_count + phones + n + 2 > utt_max_phones || u->syllable_count + syllables + syl + 2 > utt_max_syllables)
      return 2;
    for (int s = 0; s < syl; ++s) {
      utt_syllable& r = u->syllables[u->syllable_count + syllables + s];
      std::memset(&r, 0, sizeof r);
      r.position = 1;
      r.stress = s == 0 ? stress_primary : stress_none;
      r.first_phone = static_cast<std::uint16_t>(u->phone_count + phones + (s == 0 ? 0 : first));
    }
    std::memcpy(u->phones + u->phone_count + phones, p, static_cast<std::size_t>(n));
    phones += n;
    syllables += syl;
  }
  if (syllables == 0) return 0;
  utt_word& w = u->words[u->word_count];
  std::memset(&w, 0, sizeof w);
  w.text = text;
  w.letters = static_cast<std::uint8_t>(length > 255 ? 255 : length);
  w.kind = 4;  // a word the unit emitters read; the letters flag marks it spelt
  w.tag = 3;   // the ambiguity class of a proper noun
  w.letters_flag = 1;
  w.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
  w.first_phone = static_cast<std::uint16_t>(u->phone_count);
  w.syllables = static_cast<std::uint8_t>(syllables > 255 ? 255 : syllables);
  utt_syllable& last = u->syllables[u->syllable_count + syllables - 1];
  last.position = 2;
  last.level = 2;
  u->segments[u->word_count] = w.first_syllable;
  u->syllable_count += syllables;
  u->phone_count += phones;
  ++u->word_count;
  return 1;
}
