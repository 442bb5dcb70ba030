#pragma once
// The English lexicon lookup of the paper-text front end with prefixes and suffixes: the words
// the lexicon knows at the start of a letter run, analysed further as prefix + lexicon stem +
// suffix (42 prefixes, 72 suffixes with their part-of-speech classes, stem spellings and ending
// lists), scored into at most 24 candidates that the transcription uses directly or as the edges
// of a compound lattice. Also the character kinds, the sentence punctuation, the class lists of
// the affixes and the phones a prefix or suffix adds to its stem.
#include <cstdint>

#include "engine/text/txtfe/lexicon.h"

namespace txtfe {

// A candidate (a lattice entry of the transcription): prefix and suffix numbers (0 none), cost
// (lower is better), the entry (0: pronounced by rule), and the letters it covers.
struct fe_en_piece {
  std::uint8_t prefix;
  std::uint8_t suffix;
  std::uint16_t cost;
  std::uint32_t ref;
  std::uint8_t prefix_length;  // with a hyphen after the prefix
  std::uint8_t stem_length;
  std::uint8_t suffix_length;
  std::uint8_t length;
};
inline constexpr int fe_en_max_pieces = 24;
inline constexpr int fe_en_prefix_count = 42;
inline constexpr int fe_en_suffix_count = 72;

// Character kinds: 0 end of text, 8 line feed or carriage return, 2 space or the ideographic space,
// 4 sentence punctuation (its length in `length`), 1 an ASCII letter, 5 anything else (`length`
// 2 for a byte of 0x80 or above, else 1). Even kinds separate words.
int fe_en_char_kind(const std::uint8_t* text, int* length);
// The byte length of the sentence punctuation the text starts with, 0 for none.
int fe_sent_punct(const std::uint8_t* text);

// A class list: a count n, then n {tag, class} pairs; n 0: the fixed class.
struct fe_pos_list {
  std::uint8_t count;
  std::uint8_t fixed;
  struct pair {
    std::uint8_t tag;
    std::uint8_t cls;
  } pairs[4];
};
int fe_pos_class_map(const fe_pos_list* list, int cls);
bool fe_pos_allowed(const fe_pos_list* list, int entry_class);

struct fe_en_prefix {
  const char* pattern;
  std::uint8_t phones[6];  // up to the first 0 or a byte above 127 (255, 254: special endings)
  const fe_pos_list* list;
};
struct fe_en_suffix {
  const char* pattern;  // a first "+", "-" or "#": the doubled or shared stem letter
  std::uint8_t phones[5];  // a first byte of 251 to 255: a special rule, then ordinary phones
  std::uint8_t kinds;      // the stem match kinds it may follow (fe_lex_word, fe_lex_drop_e, ...)
  const fe_pos_list* list;
  const char* endings;  // ";item;!item;" or null
};
const fe_en_prefix* fe_en_prefix_row(int number);  // 1 to 42
const fe_en_suffix* fe_en_suffix_row(int number);  // 1 to 72

// The letters of the text the pattern covers (a doubled stem letter counted), 0 when it does not
// match; c the stem's last letter (0 for prefixes).
int fe_affix_match(const char* pattern, const std::uint8_t* text, std::uint8_t c);
// The first prefix the text starts with (1 to 42, 0 none); its length with a following hyphen.
int fe_prefix_match(const std::uint8_t* text, int* length);
// The suffix (1 to 72, 0 none) after a stem of `stem_length` letters, for its lexicon match.
int fe_suffix_match(const std::uint8_t* stem, int stem_length, fe_context* context, fe_lexicon* lexicon,
                    const std::uint8_t* rest, const fe_lex_match* match, int* length);
bool fe_ending_allowed(const std::uint8_t* stem, int stem_length, const char* endings);
// The phones a prefix or suffix adds (at most 8); either may change the record's class, the
// suffix its phone count and last phone.
int fe_prefix_phones(int prefix, fe_pron* stem, std::uint8_t* out);
int fe_suffix_phones(const std::uint8_t* stem, int stem_length, int suffix, fe_pron* record, std::uint8_t* out);

// The candidates of the letter run at the text's start (0 to 24).
int fe_en_lookup(fe_context* context, fe_lexicon* lexicon, const std::uint8_t* text, fe_en_piece* out);

}  // namespace txtfe
