#pragma once
// The Chinese lexicon of the paper-text front end and the segmentation of a Chinese run into
// lexicon words with their readings.
//
// Section {1dae236a-…} (little-endian; offsets from the section start):
//   0 u32 the part-of-speech string table P (string i at P + u16 at P + 2 + 2i, at most 8
//   letters), 4 u32 the second string table S (string i at S + u16 at S + 2i, at most 9 letters),
//   8 one u32 index word per GB2312 hanzi at (trail - 0xA1) x 72 + (lead - 0xB0). An index word
//   with the top bit describes a character that starts no longer words (its entry reference
//   (w >> 1) & 0x3FFFFFFF, cost byte 1, one reading: the word's low 16 bits); 0 no entry;
//   otherwise the byte offset of the character's block of u16 words:
//   info (low byte cost; high byte bits 0-3 the part-of-speech string index, 15: escaped, bits
//   4-6 k readings, bit 7 the reading of the one-character word); when escaped an extension
//   word (index = low byte + 15, bits 7-14 the second penalty); when the string has 3 or more
//   letters (letters - 1) / 2 penalty words; the string word (low byte the second string index,
//   bits 8-13 s, bits 14-15 the size layout m) and, with a second string, (letters + 1) / 2 words
//   of grammar scores; the list sizes by m (0: 2-character list s; 1: one word w, 2-character
//   list w low byte, 3-character s, 4-character w high byte; 2: words w and x, 2-character
//   w & 0xFFF, 3-character s | (w >> 12) << 4 | (x >> 12) << 8, 4-character x & 0xFFF; 3: no
//   lists); the k pinyin codes; the 2-, 3- and 4-character lists, sorted by their characters.
//   Listed word: info (top bit set; low byte cost; high byte bits 0-3 the string index, 0x10
//   grammar letters, 0x20 tone fields, 0x40 verb complement), the remaining characters as
//   (lead << 8 | trail) & 0x7FFF, the extension and penalty words as above, for 3 and 4
//   characters with tone fields a tone word (3 bits a character from bit 0), the string word
//   (low byte the second string index; 2 characters: bits 8-10 and 11-13 the tone fields, then
//   with grammar letters (letters + 1) / 2 score words; 3 or more: bits 7-14 the first letter's
//   score, the other letters' scores in letters / 2 further words). Only entry starts carry the
//   top bit. Grammar scores pack two to a word: 2 x bits 0-6 and bits 7-14.
// Every offset, list size and string index is checked against the section: a violation drops
// the status word and nothing is read outside.
#include <cstdint>

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

// Entry reference: word length in the top byte, the entry's position in 16-bit units below.
constexpr std::uint32_t fe_cn_entry_ref(int length, std::uint32_t byte_offset) {
  return static_cast<std::uint32_t>(length) << 24 | ((byte_offset / 2) & 0xffffff);
}

struct fe_cn_match {
  std::uint32_t entry[4];  // words of 1, 2, 3 and 4 characters starting here (0 none)
  std::uint8_t cost[4];
  std::uint8_t kind[4];  // low nibble the length, high nibble the entry's flags (0x34 stored as 0x44)
  std::uint32_t data;    // byte offset of the character's first pinyin code
  std::uint8_t k;        // its number of readings
  std::uint8_t own;      // the reading of the one-character word (0 or 1)
  std::uint8_t tones2[2];
  std::uint8_t tones3[3];
  std::uint8_t tones4[4];
};

struct fe_cn_candidates {
  std::uint8_t count;  // 1-8
  std::uint8_t tags[8];
  std::uint8_t penalties[8];
};

struct fe_cn_letters {
  std::uint8_t count;  // at most 9
  char letters[9];
  std::uint8_t scores[9];  // the letter's score + 178; 0: the letter does not count
};

bool fe_cn_lex_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res);
// Fills the match record for the text at a position (max_length 1-4 characters, the text holding
// at least that many); zero when there is no lexicon or the character is no GB2312 hanzi.
void fe_cn_lookup(fe_cn_res* res, fe_context* context, const std::uint8_t* text, int max_length, fe_cn_match* out);
// A part-of-speech string as tag codes; answers its length (0-8).
int fe_cn_pos_string(fe_cn_res* res, int index, fe_context* context, std::uint8_t* out);
// A second string (its letters); answers its length (0-9).
int fe_cn_second_string(fe_cn_res* res, int index, fe_context* context, char* out);
void fe_cn_entry_pos(std::uint32_t entry, fe_cn_candidates* out, fe_context* context, fe_cn_res* res);
void fe_cn_entry_info(fe_context* context, fe_cn_res* res, std::uint32_t entry, fe_cn_letters* out);
// The first 16-bit word of an entry (0 when it cannot be read).
std::uint16_t fe_cn_entry_word(fe_context* context, fe_cn_res* res, std::uint32_t entry);
// Segments the pending Chinese run and assigns its readings.
void fe_cn_segment(fe_context* context, fe_cn_phrase* phrase, fe_cn_res* res);

bool fe_cn_is_digit(const std::uint8_t* gbk);  // 零 一 二 三 四 五 六 七 八 九 两
bool fe_cn_is_unit(const std::uint8_t* gbk);   // 十 百 千 亿 万 点
bool fe_cn_is_char(const std::uint8_t* gbk, const char* two);
// The fixed Taiwan reading of a character, 0 when it has none.
std::uint16_t fe_cn_taiwan_reading(const std::uint8_t* gbk);
// Writes a pinyin code as the syllable's initial, final and tone.
void fe_cn_set_reading(fe_cn_phrase* phrase, int syllable, std::uint16_t code);

}  // namespace txtfe
