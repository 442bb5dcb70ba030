#include "engine/text/normalise/en_scan.h"

#include <cstring>

#include "engine/text/normalise/en_letters.h"
#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_lts.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A byte that belongs to the word: a letter, or an apostrophe between letters (don't, we're) other
// than a closing 's, which the scanner takes as the possessive.
bool in_word(const char* text, int at, int avail) {
  if (at >= avail) return false;
  if (is_letter(text[at])) return true;
  if (text[at] != '\'' || at == 0 || !is_letter(text[at - 1]) || at + 1 >= avail || !is_letter(text[at + 1])) return false;
  const bool closing_s = (text[at + 1] == 's' || text[at + 1] == 'S') && !(at + 2 < avail && is_letter(text[at + 2]));
  return !closing_s;
}
// The bytes of the word from at on (letters and apostrophes inside it).
int word_run(const char* text, int at, int avail) {
  int run = at;
  while (in_word(text, run, avail)) ++run;
  return run - at;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool is_vowel_letter(char c) {
  c = lower(c);
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}
bool is_vowel(int phone) { return phone >= en_first_vowel && phone <= en_last_vowel; }

// The sentence punctuation, matched in this order on its full length.
const char* const punctuation[13] = {",", ".", "?", ";", "!", "...", "\xa3\xac", "\xa1\xa3", "\xa3\xbf", "\xa3\xa1",
                                     "\xa3\xbb", "\xa1\xad\xa1\xad", "\xa1\xaa\xa1\xaa"};

// Letter names in global phone numbers.
struct letter_name {
  std::uint8_t phones[6];
  std::uint8_t count;
};
constexpr letter_name letter_names[26] = {
    {{117}, 1},      {{92, 124}, 2},  {{81, 124}, 2},  {{94, 124}, 2},  {{124}, 1},          {{116, 90}, 2},
    {{85, 124}, 2},  {{117, 87}, 2},  {{111}, 1},      {{85, 117}, 2},  {{97, 117}, 2},      {{116, 103}, 2},
    {{116, 101}, 2}, {{116, 102}, 2}, {{120}, 1},      {{93, 124}, 2},  {{97, 105, 127}, 3}, {{108, 89}, 2},
    {{116, 81}, 2},  {{95, 124}, 2},  {{105, 127}, 2}, {{91, 124}, 2},  {{94, 109, 92, 103, 105, 127}, 6},
    {{116, 97, 81}, 3}, {{106, 111}, 2}, {{84, 124}, 2}};

// Part-of-speech ranges over the codes of the part-of-speech names (phones.h, pos_name): the
// Chinese codes 1-19 and the English ones from 21.
struct pos_range {
  std::uint8_t low;
  std::uint8_t high;
};
constexpr pos_range pos_ranges[12] = {
    {1, 19},   // any Chinese part of speech
    {21, 54},  // any English part of speech
    {21, 23},  // English adjectives
    {24, 29},  // English verbs
    {30, 33},  // English adverbs
    {35, 38},  // English nouns
    {40, 41},  // English pronouns
    {42, 44},  // English determiners
    {45, 48},  // English prepositions, conjunctions, of and to
    {6, 7},    // Chinese nouns
    {13, 13},  // Chinese verbs
    {49, 54},  // other English parts of speech
};

// The broad classes of the ambiguity-class rows (bit 0 nouns, 1 verbs, 2 adjectives, 3 adverbs,
// 4 others).
constexpr std::uint8_t class_masks[143] = {
    0,  1,  4,  1,  1,  2,  2,  8,  2,  2,  1,  2,  2,  3,  3,  4,  3,  5,  16, 5,  4,  6,  1,  6,  6,  1,  16, 16, 16,
    16, 12, 16, 6,  3,  16, 6,  7,  8,  7,  1,  16, 3,  13, 12, 13, 3,  16, 16, 9,  3,  3,  3,  16, 24, 16, 5,  9,  3,
    16, 16, 16, 17, 5,  12, 2,  7,  2,  17, 20, 20, 17, 24, 2,  28, 24, 7,  14, 3,  3,  13, 7,  16, 8,  16, 16, 17, 5,
    1,  17, 3,  3,  3,  24, 7,  3,  29, 7,  3,  7,  16, 16, 16, 18, 17, 24, 17, 24, 4,  5,  5,  17, 3,  17, 17, 17, 8,
    24, 2,  16, 24, 16, 17, 19, 17, 21, 17, 25, 7,  7,  6,  6,  12, 14, 12, 19, 3,  3,  3,  11, 25, 23, 7,  7};

constexpr std::uint8_t N = 1, V = 2, J = 4, R = 8;

// Suffix phone kinds.
enum : std::uint8_t {
  sk_fixed = 0,
  sk_plural = 1,   // s: ih z after a hissing sound, s after another voiceless one, else z
  sk_past = 2,     // ed: ih d after t or d, t after a voiceless sound, else d
  sk_es = 3,       // es: ih z after a hissing sound, else z
  sk_shun = 4,     // ion: a t, s or d before it becomes sh
  sk_soft_c = 5,   // icity: a k before it becomes s
  sk_cher = 6,     // ure: a t before it becomes ch, an s or z zh
};

// English phone numbers the rules name (the legend above the tables).
constexpr std::uint8_t ph_s = 1;    // s, the first voiceless phone
constexpr std::uint8_t ph_ch = 2;   // ch
constexpr std::uint8_t ph_sh = 3;   // sh
constexpr std::uint8_t ph_t = 7;    // t
constexpr std::uint8_t ph_k = 8;    // k
constexpr std::uint8_t ph_hh = 9;   // hh, the last voiceless phone
constexpr std::uint8_t ph_zh = 13;  // zh
constexpr std::uint8_t ph_z = 15;   // z
constexpr std::uint8_t ph_jh = 16;  // jh
constexpr std::uint8_t ph_d = 19;   // d
constexpr std::uint8_t ph_n = 22;   // n
constexpr std::uint8_t ph_ng = 24;  // ng
constexpr std::uint8_t ph_ey = 37;  // ey, the lone "a" read as its letter name
constexpr std::uint8_t ph_ih = 42;  // ih

// Sounds before a suffix: the hissing ones take "ih z", the voiceless ones (s to hh) "s" and "t".
bool hissing(int p) { return p == ph_s || p == ph_z || p == ph_sh || p == ph_zh || p == ph_ch || p == ph_jh; }
bool voiceless(int p) { return p >= ph_s && p <= ph_hh; }

// Bytes of the GBK text.
constexpr unsigned char k_lead_bit = 0x80;       // a lead byte of a two-byte character has it
constexpr unsigned char k_space = 0x20;          // the ASCII blank
constexpr unsigned char k_wide_lead = 0xa1;      // the lead byte of the GBK punctuation row
constexpr unsigned char k_wide_space = 0xa1;     // with k_wide_lead: the ideographic space
constexpr unsigned char k_cr = 13, k_lf = 10;    // the line ends
constexpr unsigned char k_gbk_comma_lead = 0xa3;  // the GBK full-width comma: 0xa3 0xac
constexpr unsigned char k_gbk_comma_trail = 0xac;

// The table sizes behind the lookups.
constexpr int k_pos_range_count = 12;     // rows of pos_ranges
constexpr int k_class_mask_rows = 143;   // rows of class_masks

// The costs of the lexicon lattice (lower wins; a path adds its words' costs).
constexpr int k_cost_whole_word = 255;       // a lexicon word covering the whole rest, less its frequency
constexpr int k_cost_suffixed = 319;         // a stem with a suffix, less the stem's frequency
constexpr int k_cost_word = 351;             // a lexicon word ending inside the run, less its frequency
constexpr int k_cost_one_letter = 200;       // a one-letter lexicon word inside a run
constexpr int k_cost_per_letter = 4;         // per letter short of en_max_word (shorter pieces cost more)
constexpr int k_cost_unhyphened_prefix = 80;  // the base of a prefix without its hyphen (1 with it)
constexpr int k_cost_letter_to_sound = 255;  // a piece read by letter-to-sound
constexpr int k_cost_max = 0xffff;           // costs are held in 16 bits
constexpr int k_edge_share = 4;              // pieces ending in the run's first or last quarter pay more
constexpr int k_min_filler = 3;              // letter-to-sound pieces are at least 3 letters long
constexpr int k_filler_tail = 4;             // and leave at least 4 letters after them

// A full lattice is cut at the cheapest of its last 16 entries.
constexpr int k_cut_window = 16;

// Word records.
constexpr int k_letters_max = 255;          // a word's letter count is held in a byte
constexpr std::uint8_t k_word_kind_english = 4;  // the kind of an English word record
constexpr std::uint8_t k_level_word = 2;    // the boundary level after a word's last syllable
constexpr std::uint8_t k_level_phrase = 4;  // the boundary level a comma sets after its word
constexpr std::uint8_t k_mark_star = 2;     // the mark of the word before '*'
constexpr std::uint8_t k_mark_hash = 4;     // the mark of the word before '#'
constexpr std::uint8_t k_mark_lone_a = 1;   // the mark of a lone a read as ey

// en_add_letters' answers and the record's word modes.
constexpr int k_letters_added = 1;  // spelt letter by letter
constexpr int k_record_full = 2;    // nothing added: the record is full
constexpr int k_mode_spell_all = 1;  // word mode: every word is spelt
constexpr int k_spell_chunk = 16;    // letters spelt in one go in that mode

// A word's phones: letter-to-sound gives at most two a letter; the room has 16 to spare, more
// than a prefix's and a suffix's phones (5 each) add to a stem.
constexpr int k_lts_phones_max = 2 * en_max_word;
constexpr int k_word_phone_room = k_lts_phones_max + 16;

// The scanner's runs: at most 255 letters a run (positions are held in a byte), as many path
// entries.
constexpr int k_run_max = 255;
constexpr int k_path_room = k_run_max + 1;

}  // namespace

// English phones: s1 ch2 sh3 th4 f5 p6 t7 k8 hh9 r10 zh13 dh14 z15 jh16 v17 b18 d19 g20 m21 n22 l23 ng24
// y25 w26 aa28 ah29 aw30 ay31 ae35 eh36 ey37 ax39 ow40 er41 ih42 ir43 iy44 uh45 uw47.
const en_prefix en_prefixes[en_prefix_count] = {
    {"under", {29, 22, 19, 41}, 4, 0, ""},
    {"uni", {25, 47, 22, 42}, 4, N | J, ""},
    {"un", {29, 22}, 2, V | J | R, ""},
    {"en", {42, 22}, 2, N | J | V, ""},
    {"out", {30, 7}, 2, 0, ""},
    {"dis", {19, 42, 1}, 3, 0, ""},
    {"inter", {42, 22, 7, 41}, 4, 0, ""},
    {"in", {42, 22}, 2, J | N | V, ""},
    {"im", {42, 21}, 2, J | N | V, "bmp"},
    {"ir", {42, 10}, 2, J, "r"},
    {"il", {42, 23}, 2, J, "l"},
    {"non", {22, 28, 22}, 3, 0, ""},
};

const en_suffix en_suffixes[en_suffix_count] = {
    {"ship", sk_fixed, N | J, "", {}, {3, 42, 6}, 3},
    {"s", sk_plural, N | V, "", {"s", "x", "z"}, {15}, 1},
    {"'s", sk_plural, 0, "", {}, {15}, 1},
    {"es", sk_es, N | V, "sxzh", {}, {42, 15}, 2},
    {"ies", sk_fixed, N | V, "", {}, {44, 15}, 2},
    {"ves", sk_fixed, N, "", {}, {17, 15}, 2},
    {"ment", sk_fixed, V, "", {}, {21, 39, 22, 7}, 4},
    {"ful", sk_fixed, N | V, "", {}, {5, 39, 23}, 3},
    {"less", sk_fixed, N | V, "", {}, {23, 39, 1}, 3},
    {"ish", sk_fixed, N | J, "", {}, {42, 3}, 2},
    {"ive", sk_fixed, V | N, "", {}, {42, 17}, 2},
    {"ous", sk_fixed, N, "", {}, {39, 1}, 2},
    {"able", sk_fixed, V | N, "", {}, {39, 18, 39, 23}, 4},
    {"ible", sk_fixed, V, "", {}, {39, 18, 39, 23}, 4},
    {"ic", sk_fixed, N, "", {}, {42, 8}, 2},
    {"ant", sk_fixed, V, "", {}, {39, 22, 7}, 3},
    {"ly", sk_fixed, J | N, "", {}, {23, 44}, 2},
    {"y", sk_fixed, N | J, "", {"y"}, {44}, 1},
    {"al", sk_fixed, N, "", {}, {39, 23}, 2},
    {"ent", sk_fixed, V, "", {}, {39, 22, 7}, 3},
    {"ary", sk_fixed, N, "", {}, {36, 10, 44}, 3},
    {"some", sk_fixed, 0, "", {}, {1, 39, 21}, 3},
    {"like", sk_fixed, N, "", {}, {23, 31, 8}, 3},
    {"en", sk_fixed, J | N, "", {"e"}, {39, 22}, 2},
    {"#ed", sk_past, V | N, "", {}, {19}, 1},
    {"ate", sk_fixed, N | J, "", {}, {37, 7}, 2},
    {"ance", sk_fixed, V, "", {}, {39, 22, 1}, 3},
    {"an", sk_fixed, N, "", {}, {39, 22}, 2},
    {"ize", sk_fixed, N | J, "", {}, {31, 15}, 2},
    {"ify", sk_fixed, N | J, "", {}, {42, 5, 31}, 3},
    {"ward", sk_fixed, 0, "", {}, {26, 41, 19}, 3},
    {"wise", sk_fixed, 0, "", {}, {26, 31, 15}, 3},
    {"or", sk_fixed, V, "", {}, {41}, 1},
    {"eer", sk_fixed, N, "", {}, {43}, 1},
    {"er", sk_fixed, V, "", {"e"}, {41}, 1},
    {"er", sk_fixed, J, "", {"e"}, {41}, 1},
    {"#est", sk_fixed, J, "", {}, {39, 1, 7}, 3},
    {"ist", sk_fixed, N | J, "", {}, {42, 1, 7}, 3},
    {"ee", sk_fixed, V, "", {"e"}, {44}, 1},
    {"ess", sk_fixed, N, "", {}, {39, 1}, 2},
    {"ian", sk_fixed, N, "", {}, {44, 39, 22}, 3},
    {"ese", sk_fixed, N, "", {}, {44, 15}, 2},
    {"ism", sk_fixed, N | J, "", {}, {42, 15, 39, 21}, 4},
    {"ness", sk_fixed, J, "", {}, {22, 39, 1}, 3},
    {"iness", sk_fixed, J, "", {}, {44, 22, 39, 1}, 4},
    {"ion", sk_shun, V, "tsd", {}, {39, 22}, 2},
    {"tion", sk_fixed, V, "", {}, {3, 39, 22}, 3},
    {"ation", sk_fixed, V | N, "", {}, {37, 3, 39, 22}, 4},
    {"+ing", sk_fixed, V | N, "", {}, {42, 24}, 2},
    {"hood", sk_fixed, N | J, "", {}, {9, 45, 19}, 3},
    {"age", sk_fixed, N | V, "", {}, {42, 16}, 2},
    {"iage", sk_fixed, N | V, "", {}, {42, 16}, 2},
    {"dom", sk_fixed, N | J, "", {}, {19, 39, 21}, 3},
    {"ty", sk_fixed, J, "", {}, {7, 44}, 2},
    {"ity", sk_soft_c, J, "c", {}, {42, 7, 44}, 3},
    {"ity", sk_fixed, J, "l", {}, {42, 7, 44}, 3},
    {"ity", sk_fixed, J | N, "", {}, {39, 7, 44}, 3},
    {"th", sk_fixed, J | N, "", {}, {4}, 1},
    {"ial", sk_fixed, N, "", {}, {44, 39, 23}, 3},
    {"iance", sk_fixed, V, "l", {}, {31, 39, 22, 1}, 4},
    {"iance", sk_fixed, V, "", {}, {44, 39, 22, 1}, 4},
    {"ence", sk_fixed, V, "", {}, {39, 22, 1}, 3},
    {"ry", sk_fixed, N | J, "", {}, {10, 44}, 2},
    {"ette", sk_fixed, N, "", {}, {36, 7}, 2},
    {"tte", sk_fixed, N, "", {}, {36, 7}, 2},
    {"let", sk_fixed, N, "", {}, {23, 39, 7}, 3},
    {"ure", sk_cher, V, "tsz", {}, {41}, 1},
    {"ure", sk_fixed, V, "", {}, {25, 41}, 2},
    {"'re", sk_fixed, 0, "", {}, {41}, 1},
    {"'ve", sk_fixed, 0, "", {}, {17}, 1},
    {"'ll", sk_fixed, 0, "", {}, {23}, 1},
    {"'d", sk_fixed, 0, "", {}, {19}, 1},
    {"n't", sk_fixed, 0, "", {}, {22, 7}, 2},
};

// Characters.

int char_class(const char* text, int avail, int* length) {
  int n = 1;
  if (avail <= 0 || text == nullptr) {
    if (length != nullptr) *length = 0;
    return cc_end;
  }
  const auto b = static_cast<unsigned char>(text[0]);
  if ((b & k_lead_bit) != 0 && avail >= 2) n = 2;
  if (length != nullptr) *length = n;
  if (b == 0) return cc_end;
  if (b == k_space || (b == k_wide_lead && avail >= 2 && static_cast<unsigned char>(text[1]) == k_wide_space))
    return cc_blank;
  if (b == k_cr || b == k_lf) return cc_line_end;
  if (const int p = sentence_punctuation_length(text, avail); p > 0) {
    if (length != nullptr) *length = p;
    return cc_punctuation;
  }
  if (is_letter(static_cast<char>(b))) return cc_letter;
  return cc_other;
}

bool is_comma(const char* text, int avail) {
  if (avail >= 1 && text[0] == ',') return true;
  return avail >= 2 && static_cast<unsigned char>(text[0]) == k_gbk_comma_lead &&
         static_cast<unsigned char>(text[1]) == k_gbk_comma_trail;
}

int sentence_punctuation_length(const char* text, int avail) {
  for (const char* p : punctuation) {
    const int n = static_cast<int>(std::strlen(p));
    if (n <= avail && std::memcmp(text, p, static_cast<std::size_t>(n)) == 0) return n;
  }
  return 0;
}

int en_spell_letters(const char* letters, int count, std::uint8_t* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const char c = lower(letters[i]);
    if (c < 'a' || c > 'z') continue;
    const letter_name& l = letter_names[c - 'a'];
    std::memcpy(out + n, l.phones, l.count);
    n += l.count;
  }
  return n;
}

bool in_range_table(int value, int index) {
  if (index < 0 || index >= k_pos_range_count) return false;
  return value >= pos_ranges[index].low && value <= pos_ranges[index].high;
}

std::uint8_t en_class_mask(int row) { return row >= 0 && row < k_class_mask_rows ? class_masks[row] : 0; }

// Prefixes.

int en_prefix_find(const char* word, int avail, int* length, bool* hyphen) {
  *length = 0;
  *hyphen = false;
  for (int r = 0; r < en_prefix_count; ++r) {
    const char* p = en_prefixes[r].text;
    const int n = static_cast<int>(std::strlen(p));
    if (n >= avail) continue;
    bool same = true;
    for (int i = 0; i < n && same; ++i) same = lower(word[i]) == p[i];
    if (!same) continue;
    int at = n;
    if (word[at] == '-') ++at;
    if (at >= avail || !is_letter(word[at])) continue;
    *length = at;
    *hyphen = at > n;
    return r + 1;
  }
  return 0;
}

bool en_prefix_condition(int row, int class_row, char first_letter) {
  if (row < 1 || row > en_prefix_count) return false;
  const en_prefix& p = en_prefixes[row - 1];
  if (p.classes != 0 && (p.classes & en_class_mask(class_row)) == 0) return false;
  return p.next_letters[0] == 0 || std::strchr(p.next_letters, lower(first_letter)) != nullptr;
}

int en_prefix_phones(int row, char next_letter, std::uint8_t* out) {
  if (row < 1 || row > en_prefix_count) return 0;
  const en_prefix& p = en_prefixes[row - 1];
  std::memcpy(out, p.phones, p.phone_count);
  const char c = lower(next_letter);
  if (out[p.phone_count - 1] == ph_n && (c == 'k' || c == 'g' || c == 'q')) out[p.phone_count - 1] = ph_ng;
  return p.phone_count;
}

// Suffixes.

int en_suffix_match(const char* word, int stem_end, int word_end, int class_row, int* matched) {
  *matched = 0;
  if (stem_end < 1 || stem_end >= word_end) return 0;
  const char last = lower(word[stem_end - 1]);
  const std::uint8_t mask = en_class_mask(class_row);
  for (int r = 0; r < en_suffix_count; ++r) {
    const en_suffix& s = en_suffixes[r];
    const char* p = s.pattern;
    const char mark = (*p == '+' || *p == '#' || *p == '-') ? *p++ : 0;
    if (mark == '#' && is_vowel_letter(last)) continue;
    if (mark == '-' && !is_vowel_letter(last)) continue;
    if (s.classes != 0 && (s.classes & mask) == 0) continue;
    if (s.conditions[0] != 0 && std::strchr(s.conditions, last) == nullptr) continue;
    bool excluded = false;
    for (const char* e : s.excluded) {
      if (e == nullptr) continue;
      const int n = static_cast<int>(std::strlen(e));
      if (n > stem_end) continue;
      bool same = true;
      for (int i = 0; i < n && same; ++i) same = lower(word[stem_end - n + i]) == e[i];
      excluded = excluded || same;
    }
    if (excluded) continue;
    const int n = static_cast<int>(std::strlen(p));
    auto fits = [&](int at) {
      if (at + n > word_end) return false;
      for (int i = 0; i < n; ++i)
        if (lower(word[at + i]) != p[i]) return false;
      return true;
    };
    if (fits(stem_end)) {
      *matched = n;
      return r + 1;
    }
    // A doubled consonant before the suffix (running, stopped).
    if ((mark == '+' || mark == '#') && !is_vowel_letter(last) && lower(word[stem_end]) == last && fits(stem_end + 1)) {
      *matched = n + 1;
      return r + 1;
    }
  }
  return 0;
}

int en_suffix_phones(int row, std::uint8_t* stem, int stem_count, std::uint8_t* out) {
  if (row < 1 || row > en_suffix_count) return 0;
  const en_suffix& s = en_suffixes[row - 1];
  const int before = stem_count > 0 ? stem[stem_count - 1] : 0;
  switch (s.kind) {
    case sk_plural:
      if (hissing(before)) {
        out[0] = ph_ih, out[1] = ph_z;
        return 2;
      }
      out[0] = voiceless(before) ? ph_s : ph_z;
      return 1;
    case sk_past:
      if (before == ph_t || before == ph_d) {
        out[0] = ph_ih, out[1] = ph_d;
        return 2;
      }
      out[0] = voiceless(before) ? ph_t : ph_d;
      return 1;
    case sk_es:
      if (hissing(before)) {
        out[0] = ph_ih, out[1] = ph_z;
        return 2;
      }
      out[0] = ph_z;
      return 1;
    case sk_shun:
      if (stem_count > 0 && (before == ph_t || before == ph_s || before == ph_d)) stem[stem_count - 1] = ph_sh;
      break;
    case sk_soft_c:
      if (stem_count > 0 && before == ph_k) stem[stem_count - 1] = ph_s;
      break;
    case sk_cher:
      if (stem_count > 0 && before == ph_t) stem[stem_count - 1] = ph_ch;
      if (stem_count > 0 && (before == ph_s || before == ph_z)) stem[stem_count - 1] = ph_zh;
      break;
    default:
      break;
  }
  std::memcpy(out, s.phones, s.phone_count);
  return s.phone_count;
}

// Lexicon candidates.

int en_word_extent(const char* text, int avail) {
  if (avail <= 0 || !is_letter(text[0])) return 0;
  int run = word_run(text, 0, avail);
  int length = 0;
  bool hyphen = false;
  if (en_prefix_find(text, avail, &length, &hyphen) != 0 && hyphen && length == run + 1) run = length + word_run(text, length, avail);
  return run < en_max_word ? run : en_max_word;
}

int en_lex_candidates(tfe_env* env, lexicon* lex, const char* text, int avail, en_candidate* out) {
  if (env->status == 0 || text == nullptr || avail <= 0 || !is_letter(text[0])) return 0;
  const int w = en_word_extent(text, avail);
  auto letter_at = [&](int at) { return in_word(text, at, avail); };
  int n = 0;
  for (int pass = 0; pass < 2 && env->status != 0; ++pass) {
    int prefix = 0;
    int plen = 0;
    int base = 1;
    if (pass == 1) {
      bool hyphen = false;
      prefix = en_prefix_find(text, avail, &plen, &hyphen);
      if (prefix == 0 || plen >= w) break;
      base = hyphen ? 1 : k_cost_unhyphened_prefix;
    }
    char stem[en_max_word + 1];
    int letters = 0;
    while (plen + letters < w && is_letter(text[plen + letters])) {
      stem[letters] = text[plen + letters];
      ++letters;
    }
    stem[letters] = 0;
    if (letters == 0) continue;
    lex_candidate c[lex_max_candidates];
    const int found = lexicon_lookup(env, lex, stem, c);
    if (env->status == 0) return 0;
    int longest = -1;
    for (int k = 0; k < found; ++k)
      if (c[k].length <= letters && (longest < 0 || c[k].length > c[longest].length)) longest = k;
    if (longest < 0) continue;
    auto passes = [&](const lex_candidate& m) {
      return pass == 0 || en_prefix_condition(prefix, lexicon_value_a(env, lex, m.position), stem[0]);
    };
    auto make = [&](const lex_candidate& m, int suffix, int m_len, int cost) {
      en_candidate e{};
      e.prefix = static_cast<std::uint8_t>(prefix);
      e.suffix = static_cast<std::uint8_t>(suffix);
      e.cost = static_cast<std::uint16_t>(cost < 0 ? 0 : cost > k_cost_max ? k_cost_max : cost);
      e.entry = m.position;
      e.prefix_length = static_cast<std::uint8_t>(plen);
      e.stem_length = m.length;
      e.suffix_length = static_cast<std::uint8_t>(m_len);
      e.end = static_cast<std::uint8_t>(plen + m.length + m_len);
      return e;
    };
    {
      const lex_candidate& m = c[longest];
      if (!letter_at(plen + m.length) && m.kind == lex_word && passes(m)) {
        const int f = lexicon_value_b(env, lex, m.position);
        if (env->status == 0) return 0;
        out[0] = make(m, 0, 0, base - f + k_cost_whole_word);
        return 1;
      }
    }
    for (int k = 0; k < found && n < en_max_candidates - 1 && env->status != 0; ++k) {
      const lex_candidate& m = c[k];
      if (m.length > letters || !passes(m)) continue;
      const int f = lexicon_value_b(env, lex, m.position);
      const int row = lexicon_value_a(env, lex, m.position);
      if (env->status == 0) return 0;
      if (m.length > 1) {
        int m_len = 0;
        const int suffix = en_suffix_match(text, plen + m.length, w, row, &m_len);
        if (suffix != 0) {
          const int end = plen + m.length + m_len;
          if (!letter_at(end)) {
            out[0] = make(m, suffix, m_len, base - f + k_cost_suffixed);
            return 1;
          }
          out[n++] = make(m, suffix, m_len, base - f + k_cost_suffixed + k_cost_per_letter * (en_max_word - end));
          if (n >= en_max_candidates - 1) break;
        }
      }
      if (m.kind == lex_word) {
        const int end = plen + m.length;
        const int cost = end == 1 ? base + k_cost_one_letter : base - k_cost_per_letter * end - f + k_cost_word;
        out[n++] = make(m, 0, 0, cost);
      }
    }
  }
  if (env->status == 0 || n == 0) return n;
  const int q = w / k_edge_share + 1;
  for (int k = 0; k < n; ++k)
    if (out[k].end <= q || out[k].end >= w - q)
      out[k].cost = static_cast<std::uint16_t>(out[k].cost + k_cost_per_letter * (en_max_word - q));
  auto filler = [&](int end) {
    en_candidate e{};
    e.cost = k_cost_letter_to_sound;
    e.end = static_cast<std::uint8_t>(end);
    e.stem_length = static_cast<std::uint8_t>(end);
    return e;
  };
  out[n++] = filler(w);
  for (int end = k_min_filler; end <= w - k_filler_tail && n < en_max_candidates; ++end) out[n++] = filler(end);
  return n;
}

int en_best_cut(const en_lattice_entry* lattice, int* length) {
  if (*length <= 0) return -1;
  const int first = *length > k_cut_window ? *length - k_cut_window : 0;
  int best = first;
  for (int k = first; k < *length; ++k)
    if (lattice[k].total <= lattice[best].total) best = k;
  *length = best + 1;
  return best;
}

// Adding words.

namespace {

// Appends a word of phones with a stress byte per syllable (stress: the stress bytes of the
// syllables en_make_syllables makes, or null for en_make_syllables' own); false when full.
bool append_word(utterance* u, const char* text, int length, const std::uint8_t* phones, int count,
                 const std::uint8_t* syllable_stress, int tag) {
  if (count <= 0) return true;
  int vowels = 0;
  for (int p = 0; p < count; ++p) vowels += is_vowel(phones[p]);
  const int syllables = vowels == 0 ? 1 : vowels;
  // Room is kept for the two closing sentinel syllables and phones.
  if (u->word_count >= utt_max_words - 1 || u->phone_count + count + 2 > utt_max_phones ||
      u->syllable_count + syllables + 2 > utt_max_syllables)
    return false;
  utt_word& w = u->words[u->word_count];
  std::memset(&w, 0, sizeof w);
  w.text = text;
  w.letters = static_cast<std::uint8_t>(length > k_letters_max ? k_letters_max : length);
  w.tag = static_cast<std::uint8_t>(tag);
  w.kind = k_word_kind_english;
  w.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
  w.first_phone = static_cast<std::uint16_t>(u->phone_count);
  const int made = en_make_syllables(u->syllables + u->syllable_count, phones, count, nullptr);
  for (int k = 0; k < made; ++k) {
    utt_syllable& s = u->syllables[u->syllable_count + k];
    s.first_phone = static_cast<std::uint16_t>(s.first_phone + u->phone_count);
    s.level = k + 1 == made ? k_level_word : 0;
    if (syllable_stress != nullptr) s.stress = syllable_stress[k];
  }
  std::memcpy(u->phones + u->phone_count, phones, static_cast<std::size_t>(count));
  w.syllables = static_cast<std::uint8_t>(made);
  u->segments[u->word_count] = w.first_syllable;
  u->syllable_count += made;
  u->phone_count += count;
  ++u->word_count;
  return true;
}

// The stress bytes of a decoded lexicon entry's syllables, from first on.
void lexeme_stress(const lexeme& x, std::uint8_t* out, int first, int count) {
  for (int k = 0; k < count; ++k)
    out[first + k] = k == x.primary || k == x.second_primary ? stress_primary
                     : k == x.secondary                      ? stress_secondary
                                                             : stress_none;
}

int syllables_of(const std::uint8_t* phones, int count) {
  int n = 0;
  for (int p = 0; p < count; ++p) n += is_vowel(phones[p]);
  return n;
}

}  // namespace

bool en_add_lexicon_word(utterance* u, tfe_env* env, lexicon* lex, const char* text, int length) {
  if (env->status == 0 || length <= 0 || length > en_max_word) return true;
  char word[en_max_word + 1];
  std::memcpy(word, text, static_cast<std::size_t>(length));
  word[length] = 0;
  lex_candidate c[lex_max_candidates];
  const int n = lexicon_lookup(env, lex, word, c);
  int pick = -1;
  for (int k = 0; k < n && pick < 0; ++k)
    if (c[k].length == length && c[k].kind == lex_word) pick = k;
  if (pick < 0) return true;
  lexeme x{};
  const int syllables = lexicon_decode(env, lex, c[pick].position, &x, word, length);
  if (env->status == 0 || syllables == 0 || x.phone_count == 0) return true;
  std::uint8_t stress[lex_max_phones + 1] = {};
  lexeme_stress(x, stress, 0, lex_max_phones);
  const int before = u->word_count;
  const bool room = append_word(u, text, length, x.phones, x.phone_count, stress, x.value_a);
  if (u->word_count > before) u->words[before].entry = c[pick].position;
  return room;
}

bool en_add_analysed_word(const en_candidate& c, const char* text, utterance* u, tfe_env* env,
                          en_sentence_stage* stage) {
  if (env->status == 0 || c.end == 0) return true;
  std::uint8_t phones[k_word_phone_room];
  std::uint8_t stress[k_word_phone_room] = {};
  int count = 0;
  if (c.entry == 0) {
    // Letter-to-sound over the whole word; stress from the stress tree when it is there.
    count = en_lts(env, &stage->lts, phones, text, c.end, k_lts_phones_max);
    if (env->status == 0 || count == 0) return true;
    utt_syllable syl[k_lts_phones_max];  // a syllable a phone at most
    const int made = en_make_syllables(syl, phones, count, nullptr);
    if (stage->lts.loaded[0]) {
      en_stress(env, &stage->lts, phones, count, syl, made);
      if (env->status == 0) return true;
    } else {
      for (int k = 0; k < made; ++k) syl[k].stress = made == 1 ? stress_weak : k == 0 ? stress_primary : stress_none;
    }
    for (int k = 0; k < made; ++k) stress[k] = syl[k].stress;
    return append_word(u, text, c.end, phones, count, stress, 1);
  }
  // Prefix, stem and suffix.
  int syllables = 0;
  if (c.prefix != 0) {
    count = en_prefix_phones(c.prefix, text[c.prefix_length], phones);
    syllables = syllables_of(phones, count);
    for (int k = 0; k < syllables; ++k) stress[k] = stress_secondary;
  }
  char stem[en_max_word + 1];
  const int stem_length = c.stem_length > en_max_word ? en_max_word : c.stem_length;
  std::memcpy(stem, text + c.prefix_length, static_cast<std::size_t>(stem_length));
  stem[stem_length] = 0;
  lexeme x{};
  lexicon_decode(env, &stage->lex, c.entry, &x, stem, stem_length);
  if (env->status == 0) return true;
  std::memcpy(phones + count, x.phones, x.phone_count);
  const int stem_syllables = syllables_of(x.phones, x.phone_count);
  lexeme_stress(x, stress, syllables, stem_syllables);
  count += x.phone_count;
  syllables += stem_syllables;
  if (c.suffix != 0) count += en_suffix_phones(c.suffix, phones, count, phones + count);
  // Suffix syllables stay unstressed; a word of one syllable takes the stem's stress.
  if (syllables_of(phones, count) <= 1) stress[0] = stress_primary;
  return append_word(u, text, c.end, phones, count, stress, x.value_a);
}

// The scanner.

namespace {

constexpr int max_scan_words = 95;
constexpr std::uint32_t unreached = 0xffffffffu;

// Adds one word of a lattice path: spelt when the letter decision says so, else from its
// candidate. False when the record is full.
bool add_piece(tfe_env* env, en_sentence_stage* stage, utterance* u, const en_candidate& c, const char* text) {
  if (u->word_count >= max_scan_words) return false;
  const int spelt = en_add_letters(u, text, c.end);
  if (spelt == k_letters_added) return true;
  if (spelt == k_record_full) return false;
  if (!stage->lexicon_open) return true;
  if (c.entry != 0 && c.prefix == 0 && c.suffix == 0) return en_add_lexicon_word(u, env, &stage->lex, text, c.end);
  return en_add_analysed_word(c, text, u, env, stage);
}

// Cuts a run of letters into words by the lattice and adds them. False when the record is full.
bool scan_run(tfe_env* env, en_sentence_stage* stage, utterance* u, const char* text, int run, int avail) {
  if (u->word_mode == k_mode_spell_all) {
    for (int at = 0; at < run; at += k_spell_chunk) {
      const int n = run - at < k_spell_chunk ? run - at : k_spell_chunk;
      if (en_add_letters(u, text + at, n) == k_record_full) return false;
    }
    return true;
  }
  if (run <= en_max_word) {
    const int spelt = en_add_letters(u, text, run);
    if (spelt == k_letters_added) return true;
    if (spelt == k_record_full) return false;
  }
  if (!stage->lexicon_open) return true;
  en_lattice_entry entries[en_lattice_size];
  std::uint32_t best[k_path_room];
  std::uint16_t best_entry[k_path_room];
  std::uint16_t path[k_path_room];
  if (run > k_run_max) run = k_run_max;
  int pos = 0;
  while (pos < run && env->status != 0) {
    const int target = run - pos;
    for (int k = 0; k <= target; ++k) best[k] = unreached, best_entry[k] = en_lattice_start;
    best[0] = 0;
    int count = 0;
    int cut = -1;
    for (int j = 0; j < target && cut < 0 && env->status != 0; ++j) {
      if (best[j] == unreached) continue;
      en_candidate c[en_max_candidates];
      int n = en_lex_candidates(env, &stage->lex, text + pos + j, avail - pos - j, c);
      if (env->status == 0) return true;
      // Candidates reaching past the run (a prefix's hyphen seen from inside it) do not count.
      int fitting = 0;
      for (int k = 0; k < n; ++k) fitting += c[k].end > 0 && j + c[k].end <= target;
      if (fitting == 0) {
        // No lexicon word starts here: letter-to-sound up to the word's end.
        const int extent = en_word_extent(text + pos + j, avail - pos - j);
        c[0] = en_candidate{};
        c[0].cost = k_cost_letter_to_sound;
        c[0].end = static_cast<std::uint8_t>(extent < 1 ? 1 : extent > target - j ? target - j : extent);
        c[0].stem_length = c[0].end;
        n = 1;
      }
      for (int k = 0; k < n; ++k) {
        const int to = j + c[k].end;
        if (c[k].end == 0 || to > target) continue;
        if (count == en_lattice_size) {
          int kept = count;
          cut = en_best_cut(entries, &kept);
          break;
        }
        en_lattice_entry& e = entries[count];
        e.from = static_cast<std::uint8_t>(j);
        e.to = static_cast<std::uint8_t>(to);
        e.back = best_entry[j];
        e.total = best[j] + c[k].cost;
        e.candidate = c[k];
        if (e.total < best[to]) best[to] = e.total, best_entry[to] = static_cast<std::uint16_t>(count);
        ++count;
      }
    }
    const int last = cut >= 0 ? cut : best_entry[target];
    if (last == en_lattice_start) return true;
    int m = 0;
    for (int e = last; e != en_lattice_start && m < k_path_room; e = entries[e].back)
      path[m++] = static_cast<std::uint16_t>(e);
    for (int k = m - 1; k >= 0; --k) {
      const en_lattice_entry& e = entries[path[k]];
      if (!add_piece(env, stage, u, e.candidate, text + pos + e.from)) return false;
      if (env->status == 0) return true;
    }
    pos += entries[last].to;
  }
  return true;
}

// The length of the word at text (letters and apostrophes inside it), carried over a hyphen after
// a known prefix.
int letter_run(const char* text, int avail) {
  int run = word_run(text, 0, avail);
  int length = 0;
  bool hyphen = false;
  if (en_prefix_find(text, avail, &length, &hyphen) != 0 && hyphen && length == run + 1) run = length + word_run(text, length, avail);
  return run;
}

}  // namespace

int en_scan_sentence(tfe_env* env, en_sentence_stage* stage, utterance* u, const char* text, int length) {
  const int before = u->word_count;
  int i = 0;
  while (i < length && env->status != 0) {
    if (u->word_count >= max_scan_words || en_utt_full(u) != 0) break;
    int n = 1;
    const int cls = char_class(text + i, length - i, &n);
    if (cls == cc_end || cls == cc_line_end) break;
    if (cls == cc_blank) {
      i += n;
      continue;
    }
    if (cls == cc_punctuation) {
      if (u->word_count == before) {
        i += n;
        continue;
      }
      if (!is_comma(text + i, length - i)) break;
      // A phrase boundary after the word before it.
      if (u->syllable_count > utt_leading_syllables) u->syllables[u->syllable_count - 1].level = k_level_phrase;
      i += n;
      continue;
    }
    if (cls == cc_other) {
      const char c = text[i];
      if ((c == '*' || c == '#') && u->word_count > before)
        u->words[u->word_count - 1].mark = c == '*' ? k_mark_star : k_mark_hash;
      if (c == '[') {
        // An inline tag: the stage reads it; its text is not spoken.
        while (i < length && text[i] != ']') ++i;
        n = 1;
      }
      i += n;
      continue;
    }
    const int run = letter_run(text + i, length - i);
    const int words_before = u->word_count;
    const bool room = scan_run(env, stage, u, text + i, run, length - i);
    i += run;
    if (!room || env->status == 0) break;
    // A word followed by 's takes the two characters and one more phone.
    if (u->word_count > words_before && i + 1 < length && text[i] == '\'' && (text[i + 1] == 's' || text[i + 1] == 'S') &&
        !(i + 2 < length && is_letter(text[i + 2]))) {
      utt_word& w = u->words[u->word_count - 1];
      if (u->phone_count + 1 + 2 > utt_max_phones) break;
      const int last = u->phones[u->phone_count - 1];
      u->phones[u->phone_count++] = is_vowel(last) ? ph_z : ph_s;
      w.letters = static_cast<std::uint8_t>(w.letters + 2 > k_letters_max ? k_letters_max : w.letters + 2);
      i += 2;
    }
  }
  // A lone a read as ey: the only word, the last, or before another one-letter word.
  for (int k = before; k < u->word_count; ++k) {
    utt_word& w = u->words[k];
    if (w.letters != 1 || w.text == nullptr || (w.text[0] != 'a' && w.text[0] != 'A')) continue;
    const bool last = k + 1 == u->word_count;
    if (u->word_count - before == 1 || last || u->words[k + 1].letters == 1) {
      u->phones[w.first_phone] = ph_ey;
      w.mark = k_mark_lone_a;
    }
  }
  return u->word_count - before;
}
