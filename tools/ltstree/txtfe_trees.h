#pragma once
// The paper-text front end's letter-to-sound trees: its letter trees are the letter-to-sound
// library's British trees (lts.uk), each written out as a section of the front end's resource
// file; its stress tree is trained here on the front end's 32 stress features from the mapped
// dictionary (phone_map.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/ltstree/ltstree.h"
#include "tools/ltstree/phone_map.h"

namespace ltstree {

// The bytes of tree t (0-25 letters, 26 stress) of a model file: the tree as a section (flag,
// feature count, value counts, nodes; its offsets count from its own start). False for a file
// that is not a model or a tree outside it.
bool model_tree_section(const std::vector<std::uint8_t>& model_file, int t, std::vector<std::uint8_t>& out,
                        std::string& error);

// The value counts of the 32 stress features.
std::vector<std::uint32_t> txtfe_stress_counts();
// The stress cases of one mapped reading of two or more syllables (a case a vowel, the classes
// of the syllables before it from the dictionary).
void txtfe_stress_samples(const reading& r, std::vector<sample>& out);

struct txtfe_stress_result {
  std::vector<std::uint8_t> section;
  std::size_t words = 0;    // training words
  std::size_t samples = 0;  // their syllables
  std::size_t leaves = 0;
};
// Trains the stress tree on the words of the lexicon (festlex-cmu's syllabified cmudict, as
// read_stress_lexicon gives it) that are not held out, mapped by the map; the written tree must
// reproduce the trained one's decision on every case.
bool train_txtfe_stress(const std::map<std::string, std::vector<std::string>>& lexicon, const phone_map& map,
                        txtfe_stress_result& out, std::string& error);

}  // namespace ltstree
