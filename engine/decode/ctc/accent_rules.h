#pragma once
// A learner's phone changes as rewrites of a word's letters, the forms the letter network writes
// for a word said with that change ("think" said with its first sound as "s": "sink"; "dog" with a
// vowel after its last consonant: "doga"). A rule is written "from>to" in the table's key:
//   from, to   letters (lower case); from may end with "$" (only at the word's end) or start with
//              "^" (only at its start); an empty from with "$" ("$>a") adds to after the word's last
//              letter when that is a consonant (a vowel said after a final consonant);
//   weight     the rule's cost in natural log units: the less likely a learner makes the change,
//              the dearer (fitted, docs/models.md).
// Variants apply one rule or two at different places; each variant keeps the cheapest way to it.
#include <string>
#include <vector>

namespace ctc {

struct accent_rule {
  std::string name;  // the table's key ("th>s")
  std::string from, to;
  bool at_end = false, at_start = false;
  double weight = 0.0;
};

// A rule from its key and weight: false for a key that is no rule ("th", ">s", "a>a").
bool parse_accent_rule(const std::string& key, double weight, accent_rule* out);

struct accent_variant {
  std::string text;  // lower-case letters
  double cost = 0.0;
  std::string rules;  // the rules' names joined by "+"
};

// The variants of word (any case; letters a-z and "'" are rewritten, others keep the word out:
// none) by up to max_rules rules, the word itself never among them, cheapest first.
std::vector<accent_variant> accent_variants(const std::string& word, const std::vector<accent_rule>& rules,
                                            int max_rules = 2);

}  // namespace ctc
