#pragma once
// Writer of the front end's English decision-tree sections (the layout that
// engine/text/normalise/en_tree.h reads) and the converter of letter-to-sound trees given as
// s-expressions: a question node ((FEATURE is VALUE) YES NO), a leaf a list whose last atom is its
// answer. Letter trees come from festlex-cmu's cmu_lts_rules.scm (one tree per letter: questions on
// p.p.p.name .. n.n.n.name become features 1-6, the values '#' and '0' the value 26, the
// nearer feature telling them apart (p.p.name is '#' when p.p.name is 26 and p.name is not); a leaf loses
// its stress digits, _epsilon_ is the silent class "0", a two-phone leaf "y-uw" the class "y uw",
// and a leaf outside the letter's class list its nearest class, reported by name). The stress tree
// is written by hand in the same form with features f0..f20 and numeric values.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace feres {

// A binary decision tree: a node asks whether feature `question` takes one of `values`.
struct tree_node {
  int question = -1;  // -1: a leaf
  int guard = -1;     // when >= 0: a feature that, at value 26, sends the walk to "no" unasked
  std::vector<std::uint8_t> values;
  std::unique_ptr<tree_node> yes;
  std::unique_ptr<tree_node> no;
  std::uint8_t answer = 0;
};

// The section bytes of a tree over features with these value counts (flag 0: no second byte);
// false with an error when the tree is too big to address.
bool tree_section_bytes(const tree_node& root, const std::vector<std::uint32_t>& descriptors,
                        std::vector<std::uint8_t>& out, std::string& error);

// A parsed s-expression tree in its source form.
struct source_tree {
  std::string feature;  // empty for a leaf
  std::string value;
  std::string answer;   // a leaf's answer
  std::unique_ptr<source_tree> yes;
  std::unique_ptr<source_tree> no;
};

// Parses one tree; false with an error on a malformed text.
bool parse_source_tree(std::string_view text, std::size_t& pos, source_tree& out, std::string& error);
// Reads every letter tree a-z of a rules file "(set! NAME '( (a TREE) (b TREE) ... ))".
bool read_lts_rules(std::string_view text, std::map<char, source_tree>& out, std::string& error);

// The class of a source leaf for the letter (0-based index in its class list); notes a leaf that
// had to be taken as its nearest class.
int lts_leaf_class(char letter, const std::string& answer, std::vector<std::string>* notes);
// Converts a letter's tree; false with an error on a question the format cannot hold.
bool convert_letter_tree(char letter, const source_tree& src, tree_node& out, std::vector<std::string>* notes,
                         std::string& error);
// Converts the hand-written stress tree (features "f0".."f20", numeric values, classes 0-2).
bool convert_stress_tree(const source_tree& src, tree_node& out, std::string& error);

// The walk of a source letter tree over the letters of a word at position i (the reference the
// converted trees are checked against); answers the leaf's answer.
std::string walk_source_tree(const source_tree& src, std::string_view word, int i);

// The descriptors of the letter trees (12 features) and of the stress tree (21 features).
std::vector<std::uint32_t> letter_tree_descriptors();
std::vector<std::uint32_t> stress_tree_descriptors();

}  // namespace feres
