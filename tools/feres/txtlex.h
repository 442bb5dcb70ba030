#pragma once
// Writer of the paper-text front end's English lexicon (engine/text/txtfe/lexicon.h): the main
// section is the letter trie both front ends share (enlex.h's trie_bytes) over this front end's
// records, the extra section its own list of whole words with 16-byte records.
//
// Sources: festlex-cmu's syllabified cmudict, its phones taken to the front end's British set by
// the written phone map (tools/ltstree/phone_map.h) and each syllable's stress digit (1 primary,
// 2 secondary, 0 none) to the nearest of the 64 stress patterns (the exact one when there is one;
// the others are reported); festlex-poslex's tags to this front end's part-of-speech classes
// (the smallest class holding the tags that carry 90% of a word's probability, else the class of
// its best tag; NN for a word the part-of-speech lexicon lacks) and its best log-probability to
// the weight byte. Extra words, one a line in the front end's phone names:
//   word  ph ph 1 ; ph ph 0
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/feres/enlex.h"
#include "tools/ltstree/phone_map.h"

namespace feres {

// The pattern number of a stress string of a/y/z in this front end's numbering: the exact one,
// else the nearest of its length (fewest differing syllables, the first on a tie; `exact` false);
// -1 when no pattern has that length.
int txtfe_pattern_of(std::string_view stresses, bool* exact);
// The part-of-speech class of a set of tags ("NN", "VBD", ...): the class with the fewest tags
// holding them all, the first of those; -1 when none does.
int txtfe_class_of(const std::vector<std::string>& tags);
// value_a: the class, value_b: the weight of every word of the part-of-speech lexicon.
bool read_txtfe_poslex(const std::filesystem::path& path, std::map<std::string, pos_info>& out, std::string& error);

// What reading the dictionary left out or changed, for the build's report.
struct txtfe_dictionary_report {
  std::size_t words = 0;         // entries kept
  std::size_t inexact = 0;       // stress strings taken as their nearest pattern
  std::size_t left_out = 0;      // words without a pattern of their length, more than 16 phones or unmapped phones
  std::vector<std::string> examples;  // a few of the inexact ones
};
bool read_txtfe_dictionary(const std::filesystem::path& dictionary, const ltstree::phone_map& map,
                           const std::map<std::string, pos_info>& pos, std::vector<lex_entry>& out,
                           txtfe_dictionary_report& report, std::string& error);
bool read_txtfe_extra(const std::filesystem::path& path, const std::map<std::string, pos_info>& pos,
                      std::vector<lex_entry>& out, std::string& error);

// An entry of phone names ("k ae t") and a stress string ("y") with its class and weight (test
// lexicons and seeds).
lex_entry txtfe_entry_of(const std::string& word, const std::string& phone_names, std::string_view stresses, int cls = 1,
                         int weight = 0);

bool txtfe_lexicon_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error);
// The extra section; an entry of more than 13 phones (what a record holds) is refused.
bool txtfe_extra_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace feres
