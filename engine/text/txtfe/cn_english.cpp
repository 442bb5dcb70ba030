/*
 * Turns a phrase's pending English run into syllables appended to its analysis. The run is copied
 * out and cut into words, and each word is built in its own mixed_word by spelling, by a lexicon
 * match or by letter-to-sound rules. Only add_word then writes to the phrase, so a word that fails
 * half way leaves no trace there. Phones stay in English codes while they are syllabified and
 * stressed and change to the shared codes once, at the end. A context status of 0 means failure
 * and stops the work.
 */
#include "engine/text/txtfe/cn_english.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/affix.h"
#include "engine/text/txtfe/en_transcribe.h"
#include "engine/text/txtfe/syllables.h"

namespace txtfe {

namespace {

constexpr int prosodic_piece = 15;  // syllables of one prosodic word at most
constexpr int max_word_phones = 96;  // 15 spelled letters of 6 phones at most
constexpr std::uint8_t spelled_boundary = 1;
constexpr std::uint8_t english_r = 10;  // the phone "r" (phones.h)

bool letter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The stress code of a transcription mark: 1 (first vowel without given stress) 4, 9 3, 10 2.
std::uint8_t stress_code(std::uint8_t mark) {
  // Marks other than these three, 0 included, count as unstressed.
  switch (mark) {
    case 1:
      return 4;
    case 9:
      return 3;
    case 10:
      return 2;
    default:
      return 1;
  }
}

// One word's syllables: phones in shared codes, each syllable's first phone (relative to the
// word) and stress code.
struct mixed_word {
  std::uint8_t phones[max_word_phones];
  int phone_count = 0;
  std::uint16_t first[max_word_phones];
  std::uint8_t stress[max_word_phones];
  int count = 0;
  bool spelled = false;
};

// The word's syllables appended to the phrase; false (phrase flagged, nothing added) when they
// would pass its capacity.
bool add_word(fe_cn_phrase* phrase, int text_offset, int letters, mixed_word& w) {
  fe_cn_analysis& a = phrase->a;
  if (w.count == 0) return true;
  // Both limits are checked before the first write, so a refused word leaves the phrase's
  // syllables and phones as they were.
  if (a.count + w.count > fe_cn_max_syllables || a.out_length + w.phone_count > fe_cn_max_phones) {
    phrase->flags = static_cast<std::uint16_t>(phrase->flags | fe_cn_phrase_cut);
    log_warning("txtfe::fe_en_mixed_run an English word of %d syllables passes the phrase; the run is cut.", w.count);
    return false;
  }
  // A word needs at least one stressed syllable. When all codes are 1, the first syllable becomes
  // primary; code 4 already counts as stressed.
  bool stressed = false;
  for (int k = 0; k < w.count; ++k) stressed = stressed || w.stress[k] != 1;
  if (!stressed) w.stress[0] = 2;
  const int first = a.count;
  for (int k = 0; k < w.count; ++k) {
    const int s = first + k;
    // The word before may have set this entry's edge mark while the entry still lay past the end
    // of the phrase, so the mark is saved across the clearing below.
    const std::uint8_t edge = a.syll[s].edge;
    // A syllable flagged to keep its edge mark keeps the flag (read before the entry is cleared).
    const auto no_edge = static_cast<std::uint8_t>(a.flags[s] & fe_cn_no_edge);
    fe_memzero(sizeof(fe_cn_syll), &a.syll[s]);
    a.syll[s].edge = edge;
    // Uses the phrase's phone count from before this word; out_length may only move on after the
    // loop.
    a.syll[s].out_pos = static_cast<std::uint16_t>(a.out_length + w.first[k]);
    a.syll[s].text_offset = static_cast<std::uint8_t>(text_offset);
    a.syll[s].kind = 2;
    a.syll[s].tone = w.stress[k];
    a.boundary[s] = w.spelled ? spelled_boundary : 0;
    a.flags[s] = no_edge;
    a.entry[s] = 0;
    a.word_kind[s] = 0;
    a.word_cost[s] = 0;
    a.initial[s] = 0;
    a.final_[s] = 0;
    // The first syllable holds the word's length and the others their negative distance to it:
    // three syllables give 3, -1, -2.
    a.word[s] = static_cast<std::int8_t>(k == 0 ? (w.count > 127 ? 127 : w.count) : -(k > 127 ? 127 : k));
    // A long word is cut into prosodic pieces: 17 syllables give a piece headed by 15 and then one
    // headed by 2, while the word array still shows a single word of 17.
    const int in_piece = k % prosodic_piece;
    const int piece_length = w.count - (k - in_piece) < prosodic_piece ? w.count - (k - in_piece) : prosodic_piece;
    a.pword[s] = static_cast<std::int8_t>(in_piece == 0 ? piece_length : -in_piece);
    if (in_piece == 0 && (a.flags[s] & fe_cn_no_edge) == 0) a.syll[s].edge = 2;
  }
  const int after = first + w.count;
  // Marks the entry after the word, which does not belong to the phrase yet. The next word keeps
  // the mark when it clears that entry.
  if (after < fe_cn_max_syllables && (a.flags[after] & fe_cn_no_edge) == 0) a.syll[after].edge = 2;
  for (int i = 0; i < letters && text_offset + i < fe_cn_max_text + 2; ++i)
    a.byte_syllable[text_offset + i] = static_cast<std::uint8_t>(first);
  fe_memcpy(a.phones + a.out_length, w.phones, static_cast<std::size_t>(w.phone_count));
  a.out_length = static_cast<std::uint16_t>(a.out_length + w.phone_count);
  a.count = static_cast<std::uint8_t>(after);
  return true;
}

// The split of English phones into syllables (with the transcription's stress marks, or none),
// then the phones mapped to shared codes.
void split_word(mixed_word& w, const std::uint8_t* english, const std::uint8_t* marks, int n) {
  // Without marks each syllable gets code 1 for now; rule_word then replaces these with the codes
  // of the stress trees.
  fe_en_syll s[fe_syllable_max_phones];
  const int count = static_cast<int>(fe_syllabify(s, english, static_cast<std::uint32_t>(n), marks));
  w.count = count;
  for (int k = 0; k < count; ++k) {
    w.first[k] = s[k].first_phone;
    w.stress[k] = marks != nullptr ? stress_code(s[k].stress) : 1;
  }
  // The mapping is done on the copy, so the caller's array keeps its English codes. rule_word
  // still needs them for the stress step.
  fe_memcpy(w.phones, english, static_cast<std::size_t>(n));
  w.phone_count = n;
  fe_map_phones_mixed(w.phones, n);
}

void spell_word(mixed_word& w, const std::uint8_t* text, int letters) {
  // The phones come back already in shared codes and must not be mapped again.
  w.count = fe_letter_phones_mixed(w.phones, letters, text, w.first, w.stress, &w.phone_count);
  w.spelled = true;
}

// A word by the letter-to-sound and stress trees; false when it gives no phones.
bool rule_word(fe_context* context, const fe_cn_res* res, mixed_word& w, const std::uint8_t* text, int letters) {
  if (!res->lts_open) return false;
  std::uint8_t english[2 * fe_lts_max_letters];
  const int n = static_cast<int>(fe_lts(context, &res->lts, english, text, static_cast<std::uint32_t>(letters)));
  // Leaves before the word is touched, so the caller can still spell it.
  if (context->status == 0 || n == 0) return false;
  split_word(w, english, nullptr, n);
  fe_unit_syll units[max_word_phones];
  // The stress step gets the syllable starts found by split_word, so the word must be split first.
  for (int k = 0; k < w.count; ++k) units[k] = fe_unit_syll{w.first[k], 0, 1};
  fe_en_stress_units(&res->lts, units, static_cast<std::uint32_t>(n), english, context,
                     static_cast<std::uint32_t>(w.count));
  for (int k = 0; k < w.count; ++k) w.stress[k] = units[k].stress;
  return context->status != 0;
}

}  // namespace

// Codes 1 to 20 go through the table onto 81 to 100 and codes 21 to 47 move up by 80: 10 becomes
// 89, 21 becomes 101 and 47 becomes 127. A second pass over the same phones would turn them all
// into 0, so each buffer is mapped exactly once.
void fe_map_phones_mixed(std::uint8_t* phones, int count) {
  static const std::uint8_t first20[21] = {0, 81, 87, 88, 83, 90, 93, 95, 97, 98, 89,
                                           99, 100, 86, 82, 84, 85, 91, 92, 94, 96};
  for (int i = 0; i < count; ++i) {
    const std::uint8_t p = phones[i];
    if (p <= 20) phones[i] = first20[p];
    else if (p <= 47) phones[i] = static_cast<std::uint8_t>(p + 80);
    else phones[i] = 0;
  }
}

bool fe_is_abbrev(const std::uint8_t* letters, int count) {
  static const char* const words[] = {"AR",  "ED",  "IT",  "US",  "ASP", "CAD", "DIM", "IDE", "LED",
                                      "MAC", "MIN", "POP", "RIA", "SAR", "SCI", "SHE", "SIM", "WAP"};
  if (count < 1 || count > 3) return false;
  for (const char* w : words) {
    int i = 0;
    while (i < count && w[i] != 0 && static_cast<std::uint8_t>(w[i]) == letters[i]) ++i;
    // Both strings must end together: "LE" does not match "LED", and "USA" does not match "US".
    if (i == count && w[i] == 0) return true;
  }
  return false;
}

bool fe_has_vowel_letter(const std::uint8_t* letters, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t c = letters[i] >= 'A' && letters[i] <= 'Z' ? static_cast<std::uint8_t>(letters[i] + 32) : letters[i];
    if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y') return true;
  }
  return false;
}

int fe_letter_phones_mixed(std::uint8_t* out, int letters, const std::uint8_t* text, std::uint16_t* first,
                           std::uint8_t* stress, int* phones) {
  int n = 0;
  int count = 0;
  for (int i = 0; i < letters; ++i) {
    std::uint8_t p[6];
    int second = 0;
    int k = fe_en_letter_phones(text[i], p, &second);
    // A character without phones adds no syllable, so the result can be smaller than the number of
    // letters.
    if (k == 0) continue;
    // Inside Chinese text R is named with its r ("aa r"); the English spelling names it "aa".
    if (text[i] == 'r' || text[i] == 'R') p[k++] = english_r;
    first[count] = static_cast<std::uint16_t>(n);
    stress[count++] = 2;
    // The first k phones form the letter's first syllable and the next `second` phones its
    // unstressed second one, which therefore starts at n + k.
    if (second != 0) {
      first[count] = static_cast<std::uint16_t>(n + k);
      stress[count++] = 1;
    }
    for (int j = 0; j < k + second; ++j) out[n++] = p[j];
  }
  // Mapped only here because the letter phones and the added r are both English codes.
  fe_map_phones_mixed(out, n);
  *phones = n;
  return count;
}

void fe_en_mixed_run(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase) {
  if (context->status == 0 || !res->english_open) return;
  const fe_cn_text& t = phrase->t;
  const int start = t.run_start;
  const int length = t.length - start;
  if (length <= 0) return;
  // The whole run is checked before anything is added, so one foreign byte leaves the phrase
  // untouched.
  for (int i = 0; i < length; ++i) {
    const std::uint8_t c = t.text[start + i];
    if (!letter(c) && c != '\'' && c != '-') return;
  }
  // Pieces are at most 15 bytes; the scratch copy ends with a zero for the lookup.
  std::uint8_t scratch[fe_cn_max_text + 2];
  fe_memcpy(scratch, t.text + start, static_cast<std::size_t>(length));
  scratch[length] = 0;
  int at = 0;
  while (at < length && !letter(scratch[at])) ++at;
  if (res->en_word_mode == 1) {
    // Every letter spelled, as one word.
    mixed_word w;
    // Apostrophes and hyphens drop out of the spelling, but the text range given to add_word still
    // spans them.
    std::uint8_t letters[fe_cn_max_text + 2];
    int n = 0;
    for (int i = at; i < length; ++i)
      if (letter(scratch[i])) letters[n++] = scratch[i];
    spell_word(w, letters, n);
    add_word(phrase, start + at, length - at, w);
    return;
  }
  fe_en_res en{&res->english, res->lts_open ? &res->lts : nullptr, nullptr};
  while (at < length && context->status != 0) {
    if (!letter(scratch[at])) {
      ++at;
      continue;
    }
    int letters = 0;
    while (at + letters < length && letter(scratch[at + letters])) ++letters;
    const std::uint8_t* word = scratch + at;
    mixed_word w;
    int covered = letters;
    if (fe_is_abbrev(word, letters)) {
      spell_word(w, word, letters);
    } else {
      fe_en_piece found[fe_en_max_pieces];
      const int candidates = fe_en_lookup(context, &res->english, word, found);
      if (context->status == 0) return;
      bool done = false;
      // A match counts only if no letter follows it; otherwise it would cover just the front of a
      // longer word. At the end of the run this reads the closing zero.
      if (candidates > 0 && !letter(word[found[0].length])) {
        std::uint8_t english[fe_syllable_max_phones];
        std::uint8_t marks[fe_syllable_max_phones];
        fe_pron pron{};
        const int n = fe_en_lex_phones(&found[0], context, &en, word, english, marks, &pron);
        if (context->status == 0) return;
        if (n > 0) {
          split_word(w, english, marks, n);
          // The match sets how much text is used up, which can differ from the plain count of
          // letters when it takes in an apostrophe or a hyphen.
          covered = found[0].length;
          done = true;
        }
      }
      if (!done) {
        // In mode 2 one vowel letter is enough to try the rules; in the other modes left here the
        // automatic spelling decision chooses.
        const bool by_rule = res->en_word_mode == 2 ? fe_has_vowel_letter(word, letters) : !fe_spell_decision(word, letters);
        if (by_rule) done = rule_word(context, res, w, word, letters);
        if (context->status == 0) return;
        // Spelling is the last resort, also for a word that the rules gave no phones for.
        if (!done) spell_word(w, word, letters);
      }
    }
    if (!add_word(phrase, start + at, covered, w)) return;
    // Moves on by at least one byte so that the loop ends.
    at += covered > 0 ? covered : 1;
  }
}

}  // namespace txtfe
