/*
 * Parses rewrite rules from their text keys and applies them to a lower-cased word to list its
 * variants with their costs. The shared rule search calls back into this code twice over: once to
 * rewrite a text at each place a rule fits, once to keep the cheapest way to each resulting text.
 */
#include "engine/decode/ctc/accent_rules.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/framework/rule_variants.h"

namespace ctc {

namespace {

// An empty string passes, so parse_accent_rule tests emptiness separately.
bool letters_only(const std::string& s) {
  for (char c : s)
    if (!(c >= 'a' && c <= 'z') && c != '\'') return false;
  return true;
}

// y counts as a vowel here, and an apostrophe is no consonant.
bool consonant(char c) { return c >= 'a' && c <= 'z' && std::string("aeiouy").find(c) == std::string::npos; }

// One rule at every place it fits in word: (text, the place's first letter) pairs.
std::vector<std::pair<std::string, std::size_t>> rewrites(const std::string& word, const accent_rule& r) {
  std::vector<std::pair<std::string, std::size_t>> out;
  if (r.from.empty()) {  // "$>x": after a final consonant
    if (!word.empty() && consonant(word.back())) out.push_back({word + r.to, word.size()});
    return out;
  }
  // The search resumes one letter on, so overlapping places count: "aa" fits "aaa" at 0 and at 1.
  for (std::size_t at = word.find(r.from); at != std::string::npos; at = word.find(r.from, at + 1)) {
    if (r.at_start && at != 0) continue;
    if (r.at_end && at + r.from.size() != word.size()) continue;
    out.push_back({word.substr(0, at) + r.to + word.substr(at + r.from.size()), at});
  }
  return out;
}

}  // namespace

bool parse_accent_rule(const std::string& key, double weight, accent_rule* out) {
  const std::size_t gt = key.find('>');
  if (gt == std::string::npos || key.find('>', gt + 1) != std::string::npos) return false;
  // Filled locally, so *out changes only when the whole key is valid.
  accent_rule r;
  r.name = key;
  r.weight = weight;
  std::string from = key.substr(0, gt);
  r.to = key.substr(gt + 1);
  // Both marks come off before the letter check, which would reject them. "^th$>s" leaves from
  // "th" with both flags set, so it fits only the whole word "th".
  if (!from.empty() && from.back() == '$') {
    r.at_end = true;
    from.pop_back();
  }
  if (!from.empty() && from.front() == '^') {
    r.at_start = true;
    from.erase(0, 1);
  }
  r.from = from;
  // An empty right side is allowed when from has letters: "h>" deletes an h.
  if (!letters_only(r.from) || !letters_only(r.to) || r.from == r.to) return false;
  if (r.from.empty() && (!r.at_end || r.at_start || r.to.empty())) return false;
  // Written as a negation so that a NaN weight is refused too.
  if (!(weight >= 0.0)) return false;
  *out = r;
  return true;
}

std::vector<accent_variant> accent_variants(const std::string& word, const std::vector<accent_rule>& rules,
                                            int max_rules) {
  std::string w;
  for (char c : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w.empty() || !letters_only(w)) return {};
  std::map<std::string, accent_variant> best;
  // Rewrites can lead back to the word itself or delete all its letters; both are ignored. At
  // equal cost the first way found stays.
  const auto keep = [&](const std::string& text, double cost, const std::string& names) {
    if (text == w || text.empty()) return;
    auto it = best.find(text);
    if (it == best.end() || cost < it->second.cost) best[text] = {text, cost, names};
  };
  rule_search::for_each_variant(w, rules, max_rules, rewrites, keep);
  std::vector<accent_variant> out;
  for (auto& [text, v] : best) out.push_back(std::move(v));
  // Texts are unique map keys, so breaking cost ties by text gives one fixed order.
  std::sort(out.begin(), out.end(), [](const accent_variant& a, const accent_variant& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.text < b.text;
  });
  return out;
}

}  // namespace ctc
