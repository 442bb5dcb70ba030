#pragma once
// The English pronunciation lexicon: a main section (a letter trie leading to word buckets) and
// an exception section (a sorted list of whole words). A lookup answers candidates for the longest
// and the shorter known words at the start of a text, with the inflected forms of stored base
// forms (dropped e, y changed to i, f or fe changed to v); an entry decodes to phones, syllable
// count, stress positions and two attribute values.
//
// Main section {4b8b5553-fb88-41af-abfb-20a87409471f}: u32 slot count N, N u32 trie slots, then
// the entry area of u16 words. Node a: slot a is its end-of-word link, slots a+1..a+26 its
// children a..z; the root is node 1. Child slot: 0xFFFFFFFF nothing, bit 31 clear a node
// (value >> 5), bit 31 set a bucket (bits 11-30 start in words from the entry area, bits 0-10
// length in words). End-of-word slot: bits 11-30 entry index i; the entry's header word is word
// i + 1 of the entry area and its record follows it.
// Bucket: u16 count n, n words of a linear list, then a sorted list up to the bucket's end; each
// list holds packed letter strings followed by their records. Letter string: a first word (bit 15
// clear; bits 10-13 letter count, 5-9 and 0-4 the first two letters as 0..25; bit 14 an entry with
// association lists, whose record starts 4 bytes later), then words with bit 15 set holding three
// letters each (bits 10-14, 5-9, 0-4).
// Record: word 0 bits 0-5 stress pattern, 6-9 value A - 1 (15: word 1 bits 0-6 + 15 and no phone
// bits in word 1), 10-13 phone count - 1, 14 letter-to-sound; word 1 bits 7-14 value B, 0-6 the
// first 7 bits of the phone stream; words 2.. 15 more bits each, bit 15 set. Phones are 6 bits,
// most significant first, each value + 1 an English phone number.
// Exception section {6ddd7e81-6f3f-47aa-91da-22b580486cbb}: u16 count, then entries in ascending
// order: u16 header (high byte letter count L, low byte record words R), ceil(L/2) words of two
// letters (high byte first), R record words; word 0 bits 6-10 value A - 1 (31 the escape), 11-14
// phone count - 1.
// Every offset read is checked against its section: a violation clears the environment status.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct en_lts_model;
struct fe_stream;
struct section_set;

extern const fe_id en_lexicon_main_id;
extern const fe_id en_lexicon_exceptions_id;

struct lexicon {
  fe_stream* main;
  std::uint32_t trie;     // byte offset of the trie slots (4)
  std::uint32_t entries;  // byte offset of the entry area (4 + 4N)
  std::uint32_t slots;    // N
  fe_stream* exceptions;  // null when absent
  const en_lts_model* lts;  // the letter-to-sound model of entries marked for it (null: none)
};

inline constexpr int lex_max_candidates = 16;
inline constexpr int lex_max_phones = 16;

enum : std::uint8_t { lex_word = 1, lex_drop_e = 2, lex_y_to_i = 4, lex_f_to_v = 8, lex_fe_to_v = 16 };
inline constexpr std::uint32_t lex_in_exceptions = 0x80000000u;
inline constexpr std::uint32_t lex_with_lists = 0x40000000u;

struct lex_candidate {
  std::uint32_t position;  // bit 31: exception section; bit 30: entry with lists; else the record's offset
  std::uint8_t length;     // matched letters
  std::uint8_t kind;
};

struct lexeme {
  std::uint8_t phones[lex_max_phones];
  std::uint8_t phone_count;
  std::uint8_t primary;
  std::uint8_t second_primary;
  std::uint8_t secondary;
  std::uint8_t value_a;
  std::uint8_t value_b;
};

// The 64 stress patterns: a = unstressed, y = primary, z = secondary.
extern const char* const stress_patterns[64];
// The stress positions of a pattern (255 = none); answers the syllable count (0 for a bad number).
int stress_positions(int pattern, std::uint8_t* primary, std::uint8_t* second_primary, std::uint8_t* secondary);

bool lexicon_open(tfe_env* env, lexicon* lex, section_set* sections);
void lexicon_close(tfe_env* env, lexicon* lex);
bool lexicon_present(tfe_env* env, section_set* sections);
// Candidates (at most 16, the array cleared first) for the letters at the start of word (up to the
// first byte that is not an ASCII letter).
int lexicon_lookup(tfe_env* env, lexicon* lex, const char* word, lex_candidate* candidates);
// Fills the decoded entry and answers the syllable count; 0 on a failed read.
int lexicon_decode(tfe_env* env, lexicon* lex, std::uint32_t position, lexeme* out, const char* word, int length);
int lexicon_value_a(tfe_env* env, lexicon* lex, std::uint32_t position);
int lexicon_value_b(tfe_env* env, lexicon* lex, std::uint32_t position);
// 2 when the pair is listed, 1 when only the other word is, 0 otherwise.
int lexicon_association(tfe_env* env, lexicon* lex, std::uint32_t position, std::uint32_t other, std::uint32_t second);

// Phones for the word's letters by the letter-to-sound model (none without a model); answers their
// number.
int en_letter_to_sound(tfe_env* env, const en_lts_model* lts, const char* word, int length, std::uint8_t* phones,
                       int max_phones);
