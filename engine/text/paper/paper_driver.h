#pragma once
// The paper parsing driver of the control module: a paper text and the instance's category become
// the binary paper and the new-word list. The category maps to a parser type, the text is brought
// into the engine code page and checked for unsupported words, one text-processing module
// instance parses it into the paper-information tree of a temporary NODE_PAPER node, and the
// writer (binary_paper.h) produces the outputs from the tree and the parser's verdicts.
#include <cstdint>
#include <string>

struct paper_parse_context;

#include "engine/text/textproc/pt_values.h"

namespace text_proc {
// The parser type of the category: the pt_engine piece at the position of the first pt_user piece
// equal to it. 23 "无效配置" when the two lists differ in length, 6 "无效参数" for a category not
// listed.
int init_pt_map(paper_parse_context* utility, const char* category, std::string* parser_type);
}  // namespace text_proc

namespace pxe_utility {

// 28708 "存在不支持单词" when a configured unsupported word stands in text as a whole word (no
// ASCII letter on either side; case-sensitive), else 0.
int check_unsupport_word(paper_parse_context* utility, const std::string& text);

// The driver (the control module binds it as its paper parser). The sizes hold the capacities on
// entry and the bytes written on success; they change only on success.
int parse_paper(paper_parse_context* utility, const char* text, int length, const char* category, char* bin,
                int* bin_size, char* words, int* words_size);

}  // namespace pxe_utility
