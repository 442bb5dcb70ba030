#pragma once
// The English lexicon of the paper-text front end: a letter trie that finds every lexicon word
// beginning a text (with the stem spellings suffixes need: a dropped e, y or f, fe before v), the
// entry records (phones, stress pattern, part-of-speech class, weight) and a short list of extra
// words searched first.
//
// Main section {4b8b5553-…}: u32 slot count n, n u32 trie slots, then the data area of u16 words.
// Node of base b: slot b its word-end entry (0xFFFFFFFF none: bits 11-30 the entry number r, the
// entry's flag word is data word r + 1, its record from word r + 2), slots b + 1 … b + 26 the
// children a … z (0xFFFFFFFF none; bit 31 a leaf block: bits 11-30 its start, bits 0-10 its
// length in data words; else the child's base × 32). The root's base is 1.
// Leaf block: u16 count n, n words compared linearly (packed words ending in e, y or f with their
// records), then may follow the record of the word ending at the leaf (a packed word without
// letters) and an ordered list of packed words. Packed word: a first word (bit 15 clear; bits
// 10-13 letter count, 5-9 and 0-4 two letters as 0-25; bit 14: lists follow, whose length a
// further word gives), further words (bit 15 set) three letters each; the record follows.
// Record: w0 bits 0-5 stress pattern, 6-9 class c, 10-13 phone count - 1, 14 no stored phones
// (letter-to-sound gives them); w1 bits 7-14 the weight, bits 0-6 the class escape e when c is
// 15, else the first 7 bits of the phone stream; then 15 bits a word (bit 15 set). Phones are 6
// bits, most significant first, value + 1 a phone code. Class: c + 1, or e + 15 when c is 15.
// Extra section {6ddd7e81-…}: u16 count, then per word a u16 (high byte its length), the text in
// u16 pairs of two letters (the first letter the high byte) and a 16-byte record: w0 bits 0-5
// pattern, 6-10 class (31: bits 0-6 of the u32 at byte 2, plus 30, then plus 1), 11-14 phone count
// - 1; the u32 at byte 2: bits 7-14 the weight, bits 25-31 the first 7 bits of the phone stream,
// then 15 bits of each further word.
// Every offset, count and block length is checked against its section; a violation drops the
// status word and nothing is read outside.
#include <cstdint>

#include "engine/text/txtfe/lts.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe {

extern const fe_id fe_lexicon_id;
extern const fe_id fe_lexicon_extra_id;

struct fe_lexicon {
  fe_stream* main;  // null: no lexicon
  std::uint32_t index;  // byte offset of the trie slots
  std::uint32_t data;   // byte offset of the data area
  fe_stream* extra;     // null: no extra words
  std::uint32_t slots;
};

// Match kinds: a whole word, or a stem spelling only suffixes of the same bit may follow.
enum : std::uint8_t {
  fe_lex_word = 1,
  fe_lex_drop_e = 2,   // bake for baked
  fe_lex_y_to_i = 4,   // city for cities
  fe_lex_f_to_v = 8,   // leaf for leaves
  fe_lex_fe_to_v = 16, // knife for knives
};
// A reference into the extra list (its offset in the low 31 bits).
inline constexpr std::uint32_t fe_lex_in_extra = 0x80000000u;

struct fe_lex_match {
  std::uint32_t ref;
  std::uint8_t length;  // letters matched
  std::uint8_t kind;
  std::uint16_t reserved;
};
static_assert(sizeof(fe_lex_match) == 8, "a match record is 8 bytes");
inline constexpr int fe_lex_max_matches = 16;  // a result record of 128 bytes

inline constexpr int fe_lex_max_phones = 16;
struct fe_pron {
  std::uint8_t phones[fe_lex_max_phones];
  std::uint8_t count;
  std::uint8_t primary;  // vowel indexes, 255 none
  std::uint8_t second_primary;
  std::uint8_t secondary;
  std::uint8_t cls;  // part-of-speech class
  std::uint8_t weight;
};

// The 64 stress patterns (y primary, z secondary, a unstressed; one letter a syllable).
extern const char* const fe_stress_patterns[64];
// The positions of a pattern into the record; answers its length (0 for a number outside).
int fe_stress_pattern(int number, fe_pron* pron);

// Finds both sections and places the trie; false (the lexicon absent) without the main section.
bool fe_lex_open(fe_context* context, fe_lexicon* lexicon, fe_stream_set* streams);
void fe_lex_close(fe_context* context, fe_lexicon* lexicon);

// The lexicon words beginning the text's letters (up to the first byte that is not an ASCII
// letter); their number (at most 16). Words of the extra list equal to the whole letter run hide
// every trie match.
int fe_lex_lookup(fe_context* context, fe_lexicon* lexicon, const std::uint8_t* text, fe_lex_match* out);
// Reads the entry into the record (an entry without phones: letter-to-sound over the text's
// letters); answers the pattern's syllable count, 0 after a failed read.
int fe_lex_entry(fe_lexicon* lexicon, fe_context* context, std::uint32_t ref, fe_pron* pron, const std::uint8_t* text,
                 int letters, const fe_lts_res* lts);
int fe_lex_class(fe_context* context, fe_lexicon* lexicon, std::uint32_t ref);
int fe_lex_weight(fe_context* context, fe_lexicon* lexicon, std::uint32_t ref);

}  // namespace txtfe
