#pragma once
// Writer of the front end's English pronunciation lexicon (the main section: a letter trie over
// word buckets; the exception section: a sorted list of whole words), in the layout that
// engine/text/normalise/en_lexicon.h reads.
//
// Sources: a pronunciation dictionary in the form ("word" pos (((ph ph) 1) ((ph) 0))) (one entry a
// line; the first entry of a word counts), a part-of-speech lexicon in the form
// ("word" ((tag logprob) ...) () ), and our own additions, one word a line:
//   word  ph ph 1 ; ph ph 0        syllables separated by ';', each its phones and a stress digit
// Phones go by their names in the engine's English inventory. The first stressed syllable is the
// primary, later stressed ones secondary; a pattern outside the 64 is taken as the nearest of its
// length. Words of more than 16 phones, with letters other than a-z, or whose syllable count has no
// pattern are left out.
// Value A is the word's ambiguity-class row (the smallest row holding the tags that carry 90% of
// its probability, else the best tag's row; NN for a word the part-of-speech lexicon lacks);
// value B its frequency 0..255 from its best log-probability.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace feres {

struct lex_entry {
  std::string letters;
  std::vector<std::uint8_t> phones;  // English phone numbers 1..47
  int pattern = 0;                   // stress pattern number 0..63
  int value_a = 1;
  int value_b = 0;
};

struct pos_info {
  int value_a = 1;
  int value_b = 0;
};

// The English phone number of a name (1..47); 0 when the name is not in the inventory.
int en_phone_number(std::string_view name);
// The pattern number of a stress string of a/y/z: the exact one, else the nearest of its length
// (fewest differing syllables, the first on a tie); -1 when no pattern has that length.
int stress_pattern_of(std::string_view stresses);
// The ambiguity-class row of a set of tags (names as in the class table, upper case), -1 when no
// row holds them all; rows with fewest tags win, then the first.
int class_row_of(const std::vector<std::string>& tags);

// A word's tags in the part-of-speech lexicon (upper case, "vbp" as "VB"; punctuation tags left
// out): those carrying 90% of its probability, the best one and its log-probability.
struct poslex_tags {
  std::vector<std::string> carrying;
  std::string best;
  double best_log = 0;
};
bool read_poslex_tags(const std::filesystem::path& path, std::map<std::string, poslex_tags>& out, std::string& error);
// A byte from a word's best log-probability (0 for -12 and below, 255 for 0).
int poslex_weight(double best_log);
// The part-of-speech lexicon: value A and B of every word.
bool read_poslex(const std::filesystem::path& path, std::map<std::string, pos_info>& out, std::string& error);
// One line of an additions file ("word  ph ph 1 ; ph ph 0"): the word and each syllable's phone
// names and stress digit (0 to max_digit); false with what is wrong. A blank or comment line gives
// an empty word.
bool parse_addition_line(std::string line, int max_digit, std::string& word,
                         std::vector<std::pair<std::vector<std::string>, int>>& syllables, std::string& what);
// A pronunciation dictionary or our additions (format by `extra`), with the values of `pos`.
bool read_pronunciations(const std::filesystem::path& path, bool extra, const std::map<std::string, pos_info>& pos,
                         std::vector<lex_entry>& out, std::string& error);

// The letter trie over word buckets that both front ends' main sections share (entries sorted,
// the first of equal words kept); `txtfe` writes the paper-text front end's records (its class
// escape). False (with the reason) when the entry area outgrows its 20-bit offsets.
bool trie_bytes(std::vector<lex_entry> entries, bool txtfe, std::vector<std::uint8_t>& out, std::string& error);
// The sections' bytes; entries are sorted and the first of equal words kept. False (with the
// reason) when the entry area outgrows its 20-bit offsets.
bool lexicon_main_bytes(std::vector<lex_entry> entries, std::vector<std::uint8_t>& out, std::string& error);
std::vector<std::uint8_t> lexicon_exception_bytes(std::vector<lex_entry> entries);

}  // namespace feres
