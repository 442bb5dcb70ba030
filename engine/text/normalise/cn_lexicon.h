#pragma once
// The Chinese lexicon: for every character that can begin a word, its own entry and the words of
// two, three and four characters that begin with it, each with a cost, a part-of-speech string,
// and per syllable the index of the character reading the word uses.
//
// Section layout (little-endian; offsets from the section start):
//   0 uint32 POS-string table T, 4 uint32 role-string table R, 8 the character index: 6,840
//   uint32 entries, entry (trail - 0xA1) x 72 + (lead - 0xB0) for lead 0xB0..0xF7, trail 0xA1..0xFF.
//   An entry with bit 31 set is a one-character word only, its word id (entry >> 1) & 0x3FFFFFFF;
//   otherwise it is the byte offset of the character record and the one-character word id is
//   (entry | 0x2000000) >> 1. A word id is (syllables << 24) | (record offset / 2).
//   Character record (uint16 words): header (low byte the cost; high byte bits 0-3 the
//   POS-string index, 15 meaning extended; bit 4 role tags on longer words; bit 5 per-syllable
//   reading indices on longer words; bit 7 the default reading index); with an extended index an
//   extension word (bits 0-6 index - 15, bits 7-14 first weight, bit 15 set) and, for three or more
//   POS letters, (count - 1) / 2 weight words; the role word (low byte role-string index; bits
//   8-13 a list size; bits 14-15 the size kind) with (roles + 1) / 2 weight words after a role
//   index; by kind 0, 1 or 2 none, one or two size words; the readings area (a uint16 count, then
//   the reading codes ((row + 1) << 4 | tone)); then the lists of two-, three- and four-character
//   words, their sizes in uint16 words.
//   List entry: a header (bit 15 clear; low byte the cost, bits 6-7 of it the structure code of a
//   three- or four-character word; bits 8-11 the POS-string index, 15 extended), the remaining
//   characters (lead << 8 | trail), an extension word when extended, and a reading-index word
//   when the character header has bit 5 (3 bits per syllable from bit 0; for two characters in
//   bits 8-10 and 11-13); both extra words have bit 15 set. Entries are sorted by characters.
//   POS-string table at T: uint16 count, then uint16 offsets (from T) to at most 8 POS letters,
//   zero-terminated when shorter. Role-string table at R: uint16 offsets (from R) to 9-byte role
//   strings.
// Every offset and size read is checked against the section; a violation clears the status.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"
#include "engine/text/normalise/mode_lexicon.h"

struct section_set;
struct fe_stream;

// The Chinese model set: the resources the Chinese stage loads once per instance.
struct cn_models {
  std::uint8_t mode;  // 1 Mandarin, 4 Cantonese
  fe_stream* lexicon;
  std::uint32_t lexicon_size;
  std::uint32_t pos_table;
  std::uint32_t role_table;
  fe_stream* word_table;  // {4c7f5471-...}: stream, position after its count n, and that + 4n
  std::uint32_t word_table_start;
  std::uint32_t word_table_end;
  fe_stream* word_data;  // {783b19ff-...}
  mode_lexicon user_lexicons[2];
  fe_stream* prosodic_words;  // {1a2d8b27-...}, null when absent
  fe_stream* rules;           // context rules {875db0e3-...}
  std::uint16_t rule_count;
  std::uint32_t rule_table;
  fe_stream* tone_classes;    // {ce10134c-...}
  fe_stream* pos_trigrams;    // {26508d1f-...}
  std::uint32_t pos_trigram_table;  // offset of the trigram table in it
  std::uint8_t en_word_mode;
  // Phrase model {dcf706f0-...} (T, four word-list descriptors, word area, 65 table offsets at T)
  // and its companion section {6197f7cb-...}; null when absent.
  fe_stream* phrases;
  fe_stream* phrases2;
  std::uint32_t phrase_directory;  // T
  std::uint32_t phrase_lists[4];   // low 16 bits list offset in the word area, high 16 first feature
  // Name patterns {41005f49-...}: the trie from byte 4 and the root's child count.
  fe_stream* names;
  std::uint16_t name_root_children;
  // Polyphone programs {c7e90eec-...} (Mandarin) or {4680cce1-...} (Cantonese).
  fe_stream* poly;
  std::uint16_t poly_keys[2];          // one- and two-character keys
  std::uint32_t poly_key_table[2];
  std::uint32_t poly_program_table[2];
  std::uint8_t poly_pos_count;
  std::uint32_t poly_pos_letters;
  // Split dictionary {dd4a748b-...}: uint16 count, then 8-byte entries (4-byte key, block offset).
  fe_stream* split;
  std::uint16_t split_count;
  // English words inside Chinese text: the English lexicon and letter-to-sound model (cn_english.h;
  // from the pool, null when the file has no English lexicon).
  struct cn_english_models* english;
};

struct cn_lex_result {
  std::uint32_t ids[4];  // one-, two-, three- and four-character word (0 none)
  std::uint8_t cost[4];
  std::uint8_t found;
  std::uint8_t structure[4];
  std::uint32_t readings;  // byte offset of the character's reading codes
  std::uint8_t value;      // bits 4-6 of the character header
  std::uint8_t default_reading;
  std::uint8_t reading1[1];
  std::uint8_t reading2[2];
  std::uint8_t reading3[3];
  std::uint8_t reading4[4];
};

struct cn_pos_set {
  std::uint8_t count;
  std::uint8_t codes[8];
  std::uint8_t weights[8];
};

struct cn_role_set {
  std::uint8_t count;
  char roles[8];
  std::uint8_t weights[8];
};

// Opens the lexicon for a language id: mode 4 when its sections hold the Cantonese marker, else 1.
// A missing lexicon leaves the stream null (every lookup then finds nothing).
void cn_lex_load(tfe_env* env, cn_models* models, section_set* sections, const fe_id* language);
void cn_lex_unload(tfe_env* env, cn_models* models);
// The word sections {4c7f5471-...} and {783b19ff-...}, when present.
void cn_lex_load_word_sections(tfe_env* env, cn_models* models, section_set* sections);
void cn_lex_unload_word_sections(tfe_env* env, cn_models* models);

// Words of 1..max_length characters starting at the text (at least 2 x max_length bytes).
void cn_lex_lookup(tfe_env* env, cn_models* models, const char* text, int max_length, cn_lex_result* result);
// As above for one length only.
void cn_lex_lookup_len(tfe_env* env, cn_models* models, const char* text, int length, cn_lex_result* result);
// The entry of a list (uint16 words) whose characters equal the text's characters 2..length: its
// word index, or -1.
int cn_lex_find_entry(const std::uint16_t* list, const char* text, int length, int size);
void cn_lex_word_pos(tfe_env* env, cn_models* models, std::uint32_t id, cn_pos_set* out);
void cn_lex_word_roles(tfe_env* env, cn_models* models, std::uint32_t id, cn_role_set* out);
// Decodes reading `index` (mod 256) of the readings area with the mode's syllable table; answers
// the syllable code (0 when there is none).
std::uint16_t cn_lex_char_reading(tfe_env* env, cn_models* models, std::uint32_t readings, int index,
                                  std::uint8_t* initial, std::uint8_t* final_, std::uint8_t* tone);

std::uint8_t pos_from_letter(std::uint8_t letter);
std::uint8_t pos_to_letter(std::uint8_t code);
std::uint8_t pos_from_code_letter(std::uint8_t letter);
