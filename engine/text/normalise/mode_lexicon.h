#pragma once
// The mode lexicon: a user mode's word lexicon that gives the longest word starting at a GBK text,
// with per character an optional reading (a string-table text plus one extra byte), the class
// value of the group that held the first character, and the word's split into sub-words.
// Section layout (little-endian, offsets from the section start): uint32 offsets S (string table),
// G (group table), K (first-character array), V (root array), N (node area).
//   G: uint32 g, then g x {uint16 class value, uint32 size}; K: one uint16 per entry (first byte in
//   the low half), ascending within each group; V: one uint32 node offset per entry.
//   Node: uint8 n; n x uint16 characters; uint32 child; uint32 next (-1 ends a chain); flag bytes
//   (bit 7: another follows; bit 0 of the first: a word ends here; then one reading bit per
//   character of the word: bits 1-6 of the first byte, bits 0-6 of each further one); 4 bytes
//   {uint16 string id, uint16 extra} per reading bit; sub-word sizes, four 2-bit fields (size - 1)
//   per byte from the low bits up.
//   S: uint16 count, then {uint16 id, zero-terminated text}.
// Every offset, count and chain link read is checked against the section: a violation clears the
// environment status instead of reading elsewhere, and a walk visits at most as many nodes as the
// section can hold.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct section_set;
struct fe_stream;

struct mode_lexicon {
  fe_stream* stream;
  std::uint16_t match_class;
  std::uint32_t nodes;            // N
  std::int32_t matched_length;    // characters
  std::int32_t node_chars;        // characters of the last matched node
  std::int64_t node;              // node-area offset of the last match, -1 none
  std::int32_t segment_cache;     // -1 until counted
  std::uint32_t groups;           // G
  std::uint32_t firsts;           // K
  std::uint32_t roots;            // V
  std::int32_t last_hit;          // first-character index, -1 none
  std::uint32_t strings;          // S
  std::uint16_t string_count;
  std::uint32_t size;             // bytes of the section
  bool special;
};

// Opens the lexicon of a user mode (0-4; 5 and the special flag give the special lexicon). With no
// section the record stays closed (stream null).
void mode_lexicon_open(tfe_env* env, mode_lexicon* record, section_set* sections, int mode);
void mode_lexicon_close(tfe_env* env, mode_lexicon* record);
// -1 when a word starts the text, else 0.
int mode_lexicon_match(tfe_env* env, mode_lexicon* record, const char* text, int length);
// Characters of the last match, or -2.
int mode_lexicon_match_length(const mode_lexicon* record);
// Class value of the first character's group, or 254.
int mode_lexicon_match_class(const mode_lexicon* record);
// Sub-words of the last match, or 254.
int mode_lexicon_segment_count(tfe_env* env, mode_lexicon* record);
// Size (1..4) of sub-word i; 0 without a match.
int mode_lexicon_segment_size(tfe_env* env, mode_lexicon* record, int i);
// The reading of character i with its extra byte appended: text length + 1; 0 when the character
// has none or it does not fit `capacity`; -2 with no match; -3 when i is not below the length.
int mode_lexicon_reading(tfe_env* env, mode_lexicon* record, int i, char* buffer, int capacity);
