#pragma once
// Linking of neighbouring words in speech: after a content element, every word marked "(c0)" is
// joined with the next word of the paper (across sentences and elements). Each pair of their
// pronunciations may change: "t"/"d" before "y" become "ch"/"jh" and the "y" goes, a plosive
// before a plosive goes, and between two vowels after a word ending in "r" or "re" an "r" is
// added. Changed pronunciations go into "continuas_symbol" of both words with "ignore_prev",
// "ignore_next" and "add_phone".
#include <string>

class paper_info_mgr_i;

namespace textproc {

class parser_base;

// The plosive and vowel phones of the linking rules (shared with the vocabulary parsers).
inline constexpr const char* plosive_phones[] = {"p", "b", "t", "d", "k", "g"};
inline constexpr const char* vowel_phones[] = {"aa", "ae", "ah", "ao", "ar", "aw", "ax", "ay", "eh", "er",
                                               "ey", "ih", "ir", "iy", "oo", "ow", "oy", "uh", "ur", "uw"};
bool is_plosive_phone(const std::string& phone);
bool is_vowel_phone(const std::string& phone);

struct linked_phones {
  bool changed = false;
  std::string last;   // the first word's new last phone (empty: dropped)
  std::string first;  // the next word's new first phone (empty: dropped)
  std::string added;  // a phone put between them
};

// The rule for the last phone of a word (text: the word) before the first phone of the next word.
linked_phones link_phones(const std::string& last, const std::string& first, const std::string& text);

// The linking pass over every word of the paper tree; 0.
int build_linking(paper_info_mgr_i* tree, parser_base* context);

}  // namespace textproc
