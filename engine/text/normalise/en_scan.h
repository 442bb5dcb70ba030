#pragma once
// English word scanning: the character classes of GBK sentence text, the prefix and suffix tables
// that pronounce words the lexicon covers only in part, the lexicon candidates of a word, the cost
// lattice that cuts a run of letters into words, and the scanner that fills the utterance record.
//
// A run of letters is cut by a lattice: from each reachable position the lexicon candidates of the
// rest of the run (at most 24 letters ahead) are entries whose path cost is the cost at their start
// plus their own; the cheapest path to the run's end wins. A lattice holds at most 192 entries:
// when full it is cut at the latest of its last 16 entries with the lowest path cost, the words up
// to there are added, and a new lattice starts at that point. Every word of the path is first
// offered to the letter-by-letter decision (acronyms, consonant clusters); the rest are read from
// the lexicon, from a stem with its prefix and suffix, or by letter-to-sound.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct lexicon;
struct utterance;
struct en_sentence_stage;

enum : int { cc_end = 0, cc_letter = 1, cc_blank = 2, cc_punctuation = 4, cc_other = 5, cc_line_end = 8 };

// The class of the character at text (avail bytes readable) and its byte length in *length (2 when
// the lead byte has bit 7 set and a second byte is there, else 1).
int char_class(const char* text, int avail, int* length);
// True for "," and the GBK comma.
bool is_comma(const char* text, int avail);
// The byte length of the sentence punctuation at text, 0 when none.
int sentence_punctuation_length(const char* text, int avail);
// The letter names' global phone numbers (81..127) of the letters; answers their number. Bytes
// that are no letters produce nothing; out needs room for 6 phones a letter.
int en_spell_letters(const char* letters, int count, std::uint8_t* out);
// Whether value lies in the part-of-speech range of index (0-11); false for another index.
bool in_range_table(int value, int index);

// The broad classes of an ambiguity-class row (bit 0 nouns, 1 verbs, 2 adjectives, 3 adverbs,
// 4 other tags); 0 for row 0 and rows beyond the table.
std::uint8_t en_class_mask(int row);

inline constexpr int en_prefix_count = 12;
inline constexpr int en_suffix_count = 73;

struct en_prefix {
  const char* text;
  std::uint8_t phones[5];
  std::uint8_t phone_count;
  std::uint8_t classes;     // the stem's broad classes, one of which it needs (0: any)
  const char* next_letters;  // the stem must begin with one of these (empty: any)
};

struct en_suffix {
  const char* pattern;  // a leading '+' lets the stem's last letter be doubled before the suffix; '#'
                        // does the same and needs that letter to be a consonant; '-' needs a vowel
  std::uint8_t kind;    // how the phones follow the sound before them (see en_suffix_phones)
  std::uint8_t classes;  // the stem's broad classes, one of which it needs (0: any)
  const char* conditions;  // the stem's last letter must be one of these (empty: any)
  const char* excluded[3];  // stem endings the suffix does not follow (null: none)
  std::uint8_t phones[5];
  std::uint8_t phone_count;
};

extern const en_prefix en_prefixes[en_prefix_count];
extern const en_suffix en_suffixes[en_suffix_count];

// The row (from 1) of the first prefix the word begins with, 0 when none; *length is the prefix's
// length with a following hyphen counted, *hyphen whether there was one. The word must go on with
// a letter after the prefix.
int en_prefix_find(const char* word, int avail, int* length, bool* hyphen);
// Whether a stem of this class row beginning with this letter may follow the prefix row.
bool en_prefix_condition(int row, int class_row, char first_letter);
// The prefix row's phones into out (room for 5); the last n becomes ng before k, g or q.
int en_prefix_phones(int row, char next_letter, std::uint8_t* out);
// The row (from 1) of the first suffix that follows the stem word[0..stem_end) within
// word[0..word_end), for a stem of this class row; the suffix's byte length in *matched. 0 when none.
int en_suffix_match(const char* word, int stem_end, int word_end, int class_row, int* matched);
// The suffix row's phones into out (room for 5), following the stem's phones; the stem's last
// phone may be changed (act + ion: t becomes sh). Answers the number written.
int en_suffix_phones(int row, std::uint8_t* stem, int stem_count, std::uint8_t* out);

inline constexpr int en_max_candidates = 24;
inline constexpr int en_max_word = 24;

struct en_candidate {
  std::uint8_t prefix;  // prefix row, 0 none
  std::uint8_t suffix;  // suffix row, 0 none
  std::uint16_t cost;
  std::uint32_t entry;  // the lexicon entry's position, 0 for letter-to-sound
  std::uint8_t prefix_length;  // with a following hyphen
  std::uint8_t stem_length;
  std::uint8_t suffix_length;
  std::uint8_t end;  // bytes covered from the word's start
};

// The extent of the word at text (at most 24 bytes): its letters with the apostrophes between
// them (don't; a closing 's is the scanner's possessive), carried over a hyphen after a known
// prefix; 0 when text does not begin with a letter.
int en_word_extent(const char* text, int avail);
// The lexicon candidates of the word at text (avail bytes readable); answers their number.
int en_lex_candidates(tfe_env* env, lexicon* lex, const char* text, int avail, en_candidate* out);

inline constexpr int en_lattice_size = 192;
inline constexpr std::uint16_t en_lattice_start = 0xffff;

struct en_lattice_entry {
  std::uint8_t from;  // the position the entry starts at, from the lattice's start
  std::uint8_t to;
  std::uint16_t back;  // the entry before it on its best path (en_lattice_start: none)
  std::uint32_t total;  // the path's cost up to and including this entry
  en_candidate candidate;
};

// The entry to cut at: the latest of the last 16 entries with the lowest path cost; *length becomes
// the number of entries kept (up to and including it). -1 for an empty lattice.
int en_best_cut(const en_lattice_entry* lattice, int* length);

// Adds the lexicon word text[0..length) (a whole lexicon word, stress from the lexicon). True when
// added or when the text is no lexicon word; false when the record is full.
bool en_add_lexicon_word(utterance* utt, tfe_env* env, lexicon* lex, const char* text, int length);
// Adds the word text[0..c.end) whose phones come from the candidate: its prefix, its stem from the
// lexicon or (entry 0) letter-to-sound over the whole word, and its suffix. True when added or when
// it has no phones; false when the record is full.
bool en_add_analysed_word(const en_candidate& c, const char* text, utterance* utt, tfe_env* env,
                          en_sentence_stage* stage);
