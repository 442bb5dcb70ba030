#pragma once
// Polyphone decisions of a finished Chinese phrase: context rules over the neighbouring words
// (their tags, texts, characters and the sentence edges) score the candidate readings of the
// characters of one- and two-character words that are keys of the rule section; the best
// reading is written unless the reading is fixed. The surname table gives the reading of a family
// name at the start of a name.
//
// Section {c7e90eec-…}: u8 one-character key count, u16 its key table, u16 its index table, u8
// two-character key count, u16 key table, u16 index table, u8 part-of-speech list length, u16
// the list (offsets from the section start). Keys sorted as unsigned bytes (2 or 4 bytes); the
// index table holds for key i its data start at 2i and end at 2i + 2. Key data: a byte of
// candidate counts (low nibble the first character's, high nibble the second's), the candidate
// pinyin codes, then rules: a length byte (the bytes that follow in the rule), a condition, then
// either the byte 9 and the action or a second condition and the action. Condition: opcode 0-7
// (window empty, not empty, a tag in, no tag in, a text in, no text in, a character in, no
// character in), start d (below 50 a signed offset from the current word, else d - 50 from the
// word where the first condition matched), window w (signed; the words from start to start + w),
// operands (2/3: n, n tag letters; 4/5: total length, then items of a length and text bytes; 6/7:
// a byte count and two-byte characters). Action: u16 score, part-of-speech list index (outside
// the list: no tag score), candidate byte (low nibble, high nibble).
#include <cstdint>

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

bool fe_poly_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res);
void fe_poly_run(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, bool surname);
// The surname code of a character (bits 0-8 a syllable number n, bits 9-11 the tone), 0xFFFF none.
std::uint16_t fe_surname_code(const std::uint8_t* gbk);
// The pinyin code of a surname code (row n, plus 1 when n > 80, plus 1 more above 188).
std::uint16_t fe_surname_pinyin(std::uint16_t surname);

}  // namespace txtfe
