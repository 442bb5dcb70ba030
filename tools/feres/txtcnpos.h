#pragma once
// Writer of the paper-text front end's part-of-speech transition section (layout in
// engine/text/txtfe/cn_pos.h): 14 x 14 costs counted from text tagged by python3-jieba's own
// tagger (tools/cnpos), jieba's tags taken to the front end's by their first letter and the front
// end's tags to the 14 classes by a written table.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace feres {

// Classes text: lines "LETTER CLASS" (a tag letter of the front end, a class 0-12), and one line
// "boundary CLASS" for the sentence edges and tags not listed. Tagged text: one sentence a line,
// "word/tag" items separated by spaces. Costs are -100 ln P(class | previous class), add-one
// smoothed; jieba's punctuation tag "x" ends a sentence.
bool txtcn_pos_bytes(const std::string& tagged, const std::string& classes, std::vector<std::uint8_t>& out,
                     std::string& error);
bool txtcn_pos_build(const std::filesystem::path& tagged, const std::filesystem::path& classes,
                     std::vector<std::uint8_t>& out, std::string& error);
// A jieba tag as the front end's tag letter (the lexicon builder's rule: its first letter when
// that is a tag letter, else "n").
char txtcn_tag_letter(const std::string& jieba_tag);

}  // namespace feres
