#pragma once
// The trainer of the letter-to-sound library's models (engine/spellsound): cmudict readings in the
// library's phone inventory (American, and a rule-made non-rhotic British variant), their
// letter-by-letter alignment to each letter's choice list, C4.5-style decision trees per letter
// and for stress, the trees' byte code, the model file, and the figures on held-out words.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/spellsound/lts_convert.h"

namespace ltstree {

// A cmudict entry: the word (lower case, letters a-z only) and its phones ("ah0", "k", ...).
struct dict_word {
  std::string word;
  std::vector<std::string> phones;
};

// Reads the first reading of every word of letters a-z (1-16 of them); false when the file does
// not open. Entries with other characters or alternative readings ("word(2)") are left out.
bool read_cmudict(const std::string& path, std::vector<dict_word>& out, std::string& error);
// The stressed readings of festlex-cmu's syllabified cmudict ("(\"word\" pos (((k ae t) 1)))"), the
// first entry of each word: its phones with the syllable's stress digit on the vowel ("ax" as
// "ah0"). False when the file does not open.
bool read_stress_lexicon(const std::string& path, std::map<std::string, std::vector<std::string>>& out,
                         std::string& error);
// Gives each word the lexicon's stress digits where the lexicon reads it with the same phones, and
// leaves out the others (pocketsphinx's cmudict has no stress); answers how many it left out.
std::size_t attach_stress(std::vector<dict_word>& words, const std::map<std::string, std::vector<std::string>>& lexicon);
// True for the words kept out of training (every tenth by a fixed hash of the word).
bool held_out(const std::string& word);

// A reading in the library's inventory: phone ids, and each vowel's stress digit in order.
struct reading {
  std::vector<std::uint8_t> phones;
  std::vector<int> stress;
};
// The American reading (ah with stress 0 is ax); false when a phone is not in the inventory.
bool us_reading(const std::vector<std::string>& phones, reading& out);
// The British reading by rule: r dropped before a consonant and at the end of the word (the vowel
// before it becoming ar, ir or ur where it was aa, ih/iy or uh/uw), er as er when stressed and ax
// when not, every other aa as oo.
bool uk_reading(const std::vector<std::string>& phones, reading& out);

// Choice counts per letter (26 lists), the alignment's second pass weights.
using choice_counts = std::vector<std::vector<double>>;
// The class of each letter: its choices, in order, give exactly the reading's phones. With
// counts the likeliest alignment, without them the one with the earliest choices. False when no
// alignment exists.
bool align(const std::string& word, const reading& r, int accent, const choice_counts* counts,
           std::vector<int>& classes);

// One training case of a tree (room for the paper-text front end's 32 stress features).
inline constexpr std::size_t max_sample_attributes = 32;
struct sample {
  std::uint8_t values[max_sample_attributes] = {};
  std::uint8_t cls = 0;
};

// A binary decision tree: values of attribute `attr` in `yes_values` go to yes, others to no.
struct node {
  int attr = -1;  // -1: a leaf
  std::vector<std::uint8_t> yes_values;
  std::unique_ptr<node> yes;
  std::unique_ptr<node> no;
  int cls = 0;
};

struct train_options {
  int min_leaf = 3;   // fewest cases a branch may hold
  double cf = 0.25;   // confidence of the pessimistic pruning
};

// Grows a tree over samples (information gain ratio, subsets of a categorical attribute's values
// chosen greedily) and prunes it bottom-up by pessimistic error estimates.
std::unique_ptr<node> train_tree(const std::vector<sample>& samples, const std::vector<std::uint32_t>& counts,
                                 const train_options& options);
// The tree's decision for values.
int predict(const node& root, const std::uint8_t* values);
// Leaves of a tree.
std::size_t leaf_count(const node& root);

// The tree as the model file holds it (flag 0, the value counts, node code); false when the code
// would be too big for its 16-bit jump targets.
bool tree_bytes(const node& root, const std::vector<std::uint32_t>& counts, std::vector<std::uint8_t>& out,
                std::string& error);
// A model file of 27 trees (each the output of tree_bytes).
std::vector<std::uint8_t> model_file(const std::vector<std::vector<std::uint8_t>>& trees);

// The value counts of the letter trees and of the stress tree.
std::vector<std::uint32_t> letter_counts();
std::vector<std::uint32_t> stress_counts();

// The samples of one accent's 27 trees from the training words, with the number of words that
// could not be aligned.
struct training_set {
  std::vector<sample> trees[lts::tree_count];
  std::size_t words = 0;
  std::size_t unaligned = 0;
};
training_set training_samples(const std::vector<dict_word>& words, int accent);

// Trains one accent's model from the training words; the reader walks every sample of every tree
// and must reach the trained tree's decision. False with a reason otherwise.
struct model_result {
  std::vector<std::uint8_t> file;
  std::size_t words = 0, unaligned = 0;
  std::size_t leaves[lts::tree_count] = {};
  int min_leaf[lts::tree_count] = {};
};
bool train_model(const std::vector<dict_word>& words, int accent, model_result& out, std::string& error);

// Figures of a model over held-out words (their reference readings for the accent).
struct figures {
  std::size_t words = 0;
  std::size_t phones = 0, phone_errors = 0;  // reference phones; edit distance summed
  std::size_t correct_words = 0;
  std::size_t stress_words = 0, stress_correct = 0;  // correct words of 2+ syllables
  double phone_rate() const { return phones ? 1.0 - static_cast<double>(phone_errors) / phones : 0; }
  double word_rate() const { return words ? static_cast<double>(correct_words) / words : 0; }
  double stress_rate() const { return stress_words ? static_cast<double>(stress_correct) / stress_words : 0; }
};
figures evaluate(const lts::model& m, int accent, const std::vector<dict_word>& words);
// The edit distance of two phone strings (insertions, deletions and substitutions).
std::size_t edit_distance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace ltstree
