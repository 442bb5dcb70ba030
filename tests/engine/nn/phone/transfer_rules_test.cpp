// Variants of more than two of a learner's transfer rules: each rule at its own place of the word,
// none rewriting what another changed (the places of later changes move with the earlier ones'
// lengths), the cheapest way to a variant kept, at most the rules asked for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/nn/phone/transfer_rules.h"

namespace {

phone::transfer_rule parsed_rule(const std::string& key, double w) {
  phone::transfer_rule r;
  EXPECT_TRUE(phone::parse_transfer_rule(key, w, &r)) << key;
  return r;
}

std::string joined_phones(const std::vector<std::string>& run) {
  std::string out;
  for (const std::string& p : run) out += (out.empty() ? "" : " ") + p;
  return out;
}

std::map<std::string, std::pair<double, std::string>> variants_of(const std::vector<std::string>& word,
                                                                  const std::vector<phone::transfer_rule>& rules,
                                                                  int max_rules) {
  std::map<std::string, std::pair<double, std::string>> got;
  for (const phone::phone_variant& v : phone::phone_variants(word, rules, max_rules))
    got[joined_phones(v.phones)] = {v.cost, v.rules};
  return got;
}

TEST(TransferRules, VariantsOfThreeIndependentRules) {
  // "things" said "sings" with IY and a final S: three rules at three places.
  const std::vector<phone::transfer_rule> rules = {parsed_rule("TH>S", 0.5), parsed_rule("IH>IY", 2.0), parsed_rule("Z$>S", 1.0),
                                                   parsed_rule("$>AH", 4.0)};
  const std::vector<std::string> things = {"TH", "IH", "NG", "Z"};
  const auto three = variants_of(things, rules, 3);
  ASSERT_EQ(three.count("S IY NG S"), 1u);
  EXPECT_DOUBLE_EQ(three.at("S IY NG S").first, 3.5);
  EXPECT_EQ(three.at("S IY NG S").second, "TH>S+IH>IY+Z$>S");
  EXPECT_EQ(three.count("S IY NG Z AH"), 1u);  // a vowel after the final consonant is a place of its own
  EXPECT_EQ(three.count("S IY NG S AH"), 0u);  // four rules
  // Two rules at most: none of three, and the same variants as the search of two gives.
  const auto two = variants_of(things, rules, 2);
  EXPECT_EQ(two.count("S IY NG S"), 0u);
  for (const auto& [text, v] : two) {
    ASSERT_EQ(three.count(text), 1u) << text;
    EXPECT_DOUBLE_EQ(three.at(text).first, v.first) << text;
  }
  EXPECT_EQ(variants_of(things, rules, 4).count("S IY NG S AH"), 1u);
}

TEST(TransferRules, NoRuleRewritesAnothersChange) {
  const struct {
    const char* what;
    std::vector<std::string> word;
    std::vector<std::pair<const char*, double>> rules;
    const char* absent;   // a variant only a rewrite of a change would make
    const char* present;  // a variant of independent changes, "" for none
  } cases[] = {
      // TH>S's S then voiced by S>Z: a change of a change, not a learner's two changes.
      {"a change rewritten", {"TH", "IH", "NG", "K"}, {{"TH>S", 1}, {"IH>IY", 1}, {"S>Z", 1}}, "Z IY NG K", "S IY NG K"},
      // TH>S first, then N_D>N before it: the word is one phone shorter, TH's changed place moves
      // from 3 to 2, so S>Z there would rewrite TH>S's change, while IH>IY's place is apart.
      {"places moved by a shorter word",
       {"N", "D", "AH", "TH", "IH", "NG"},
       {{"TH>S", 1}, {"N_D>N", 1}, {"S>Z", 1}, {"IH>IY", 1}},
       "N AH Z IH NG",
       "N AH S IY NG"},
      // A vowel put after the final consonant, then the vowel's own change: a rewrite.
      {"a vowel put in, then changed", {"B", "EH", "D"}, {{"EH>AE", 1}, {"$>AH", 1}, {"AH>AA", 1}}, "B AE D AA",
       "B AE D AH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<phone::transfer_rule> rules;
    for (const auto& [key, w] : c.rules) rules.push_back(parsed_rule(key, w));
    const auto got = variants_of(c.word, rules, 3);
    EXPECT_EQ(got.count(c.absent), 0u);
    if (*c.present) EXPECT_EQ(got.count(c.present), 1u);
  }
}

}  // namespace
