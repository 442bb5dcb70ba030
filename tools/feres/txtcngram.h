#pragma once
// Compiler of the paper-text front end's prosodic word grammar (section layout in
// engine/text/txtfe/cn_grammar.h) from its written form, one rule a line:
//
//   s s s s s -> - 1 5 210     the letters of a path, then the group's tag letter ("-": none,
//                              "}" the person name), the position of its first word on the path
//                              (from 1), its word count and the threshold
// '#' starts a comment line. Rules sharing the start of their paths share those entries.
#include <cstdint>
#include <string>
#include <vector>

namespace feres {

bool txtcn_grammar_bytes(const std::string& text, std::vector<std::uint8_t>& out, std::string& error);
bool txtcn_grammar_build(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace feres
