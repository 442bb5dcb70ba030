#pragma once
// Writers of the English tagger's and phrase-break model's sections.
//
// Trigram costs: from a binary n-gram count file of order 3 ("NgramBin_2 3", a line of the context
// vocabulary, a line of the predicted vocabulary, then big-endian doubles over the dense table of
// (t2, t1) states x predicted tag, where a negative value -k stands for k - 1 zero counts). Its
// tags map onto the tagger's 34 (vbp counts as vb; punc, ls and the entries "1" and "2" as the
// boundary); merged counts are summed. Cost of t0 after t2, t1 = -ln P(t0 | t2, t1) with add-one
// smoothing, 20 to a unit of ln, at most 255.
//
// Phrase-break words: a text of "WORD VALUE" lines ('#' comments and blank lines skipped) becomes
// the sorted 16-byte records of the juncture word table (15 bytes of lower-case word padded with
// zero bytes, then the value). The phrase model itself is the bias table alone: section A holds an
// empty key list and the 65 table offsets with only table 0 present.
#include <cstdint>
#include <string>
#include <vector>

namespace feres {

inline constexpr int en_trigram_tags = 34;

// The tagger's tag number of a tag name of the count file (lower case), -1 when unknown.
int en_trigram_tag(const std::string& name);

// The cost table (34 x 34 x 34 bytes) from the count file's bytes; false with an error.
bool en_trigram_bytes(const std::vector<std::uint8_t>& counts, std::vector<std::uint8_t>& out, std::string& error);

// Section A of the break model with a bias value (16-bit table value: bits 0-13 magnitude, bit
// 14 negative, bit 15 applied to the break score too).
std::vector<std::uint8_t> en_break_model_bytes(std::uint16_t bias);

// Section B from the word list text; false with an error naming the line.
bool en_break_words_bytes(const std::string& text, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace feres
