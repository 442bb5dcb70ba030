#pragma once
// The abbreviations that the sentence splitter protects from being cut at their full stops and
// that the word cleaner keeps a final full stop for: 134 lower-case entries, searched in order.
#include <cstddef>
#include <string_view>

namespace textproc {

inline constexpr std::size_t k_abbreviation_count = 134;
extern const char* const abbreviation_table[k_abbreviation_count];

// True when text equals an entry byte for byte.
bool is_abbreviation(std::string_view text);

}  // namespace textproc
