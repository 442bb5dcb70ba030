#pragma once
// A learner's phone changes (transfer rules) as rewrites of a word's phones (the head's names, as
// "TH", "IY"), and the variants of a word's phones they make. A rule is written "from>to" in the
// table's key, phones joined by "_":
//   from, to   phone runs; from may end with "$" (only at the word's end) or start with "^" (only
//              at its start); to may be empty (the phones left out: "T$>" a final T dropped); an
//              empty from with "$" ("$>AH") says to after the word's last phone when that is a
//              consonant (a vowel after a final consonant);
//   weight     the rule's cost in natural log units: the less likely a learner makes the change,
//              the dearer (fitted, docs/models.md).
// Variants apply one rule or two at different places; each variant keeps the cheapest way to it.
#include <string>
#include <vector>

namespace phone {

struct transfer_rule {
  std::string name;  // the table's key ("TH>S")
  std::vector<std::string> from, to;
  bool at_end = false, at_start = false;
  double weight = 0.0;
};

// A rule from its key and weight (phone names in either case, kept upper case): false for a key
// that is no rule ("TH", ">S", "S>S", a weight below 0 or not a number).
bool parse_transfer_rule(const std::string& key, double weight, transfer_rule* out);

struct phone_variant {
  std::vector<std::string> phones;
  double cost = 0.0;
  std::string rules;  // the rules' names joined by "+"
};

// True for the vowels of the 39 dictionary phones (AA AE AH AO AW AY EH ER EY IH IY OW OY UH UW).
bool is_vowel(const std::string& phone);

// The variants of a word's phones (upper case) by up to max_rules rules, the phones themselves and
// an empty run never among them, cheapest first.
std::vector<phone_variant> phone_variants(const std::vector<std::string>& phones,
                                          const std::vector<transfer_rule>& rules, int max_rules = 2);

}  // namespace phone
