/*
 * Turns "from>to" keys into rewrite rules and lists the phone runs those rules make of a word.
 * Parsing settles everything once: anchors become flags, phones become upper case, and a key that
 * could not rewrite anything is refused. For variants, the shared rule search is given the
 * single-rule rewriter and a callback that collects what it finds. The callback keeps one entry
 * for each resulting run, the cheapest, and the entries are then sorted by cost.
 */
#include "engine/nn/phone/transfer_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/framework/rule_variants.h"

namespace phone {

namespace {

// The loop goes one step past the text so that the last phone is flushed like the others: "th_iy"
// gives TH and IY. Empty text is a valid empty run, but a trailing "_" leaves an empty phone and
// clears *ok, as does any character that is no letter, so "AH0" is refused.
std::vector<std::string> split_run(const std::string& text, bool* ok) {
  std::vector<std::string> out;
  std::string cur;
  *ok = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '_') {
      if (cur.empty() && !text.empty()) *ok = false;  // "A__B", "_A"
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalpha(c)) *ok = false;
    cur += static_cast<char>(std::toupper(c));
  }
  return out;
}

std::string join_run(const std::vector<std::string>& run) {
  std::string out;
  for (const std::string& p : run) out += (out.empty() ? "" : " ") + p;
  return out;
}

// One rule at every place it fits: (phones, the place's first phone) pairs.
std::vector<std::pair<std::vector<std::string>, std::size_t>> rewrites(const std::vector<std::string>& w,
                                                                       const transfer_rule& r) {
  // Each entry is one application at one place, never several at once: TH>S on TH IH TH gives S IH
  // TH at 0 and TH IH S at 2.
  std::vector<std::pair<std::vector<std::string>, std::size_t>> out;
  // B IH G under "$>AH" becomes B IH G AH with place 3, one past the last phone, since no phone of
  // the word is replaced.
  if (r.from.empty()) {  // "$>X": after a final consonant
    if (!w.empty() && !is_vowel(w.back())) {
      std::vector<std::string> v = w;
      v.insert(v.end(), r.to.begin(), r.to.end());
      out.push_back({v, w.size()});
    }
    return out;
  }
  if (r.from.size() > w.size()) return out;
  for (std::size_t at = 0; at + r.from.size() <= w.size(); ++at) {
    if (r.at_start && at != 0) continue;
    if (r.at_end && at + r.from.size() != w.size()) continue;
    if (!std::equal(r.from.begin(), r.from.end(), w.begin() + static_cast<std::ptrdiff_t>(at))) continue;
    std::vector<std::string> v(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(at));
    v.insert(v.end(), r.to.begin(), r.to.end());
    v.insert(v.end(), w.begin() + static_cast<std::ptrdiff_t>(at + r.from.size()), w.end());
    out.push_back({v, at});
  }
  return out;
}

}  // namespace

bool is_vowel(const std::string& p) {
  static const char* const k_vowels[] = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                         "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
  for (const char* v : k_vowels)
    if (p == v) return true;
  return false;
}

// *out is written only when the whole key has passed, so a refused key leaves the caller's rule as
// it was.
bool parse_transfer_rule(const std::string& key, double weight, transfer_rule* out) {
  const std::size_t gt = key.find('>');
  if (gt == std::string::npos || key.find('>', gt + 1) != std::string::npos) return false;
  if (!std::isfinite(weight) || weight < 0.0) return false;
  transfer_rule r;
  r.name = key;
  r.weight = weight;
  std::string from = key.substr(0, gt);
  // Both anchors come off before split_run, which refuses anything but letters and "_". With both,
  // as in "^T$>D", the rule fits only a word that is T alone.
  if (!from.empty() && from.back() == '$') {
    r.at_end = true;
    from.pop_back();
  }
  if (!from.empty() && from.front() == '^') {
    r.at_start = true;
    from.erase(0, 1);
  }
  bool ok_from = false, ok_to = false;
  r.from = split_run(from, &ok_from);
  r.to = split_run(key.substr(gt + 1), &ok_to);
  // Compared after the upper-casing, so "s>S" is refused too.
  if (!ok_from || !ok_to || r.from == r.to) return false;
  if (r.from.empty() && (!r.at_end || r.at_start || r.to.empty())) return false;
  *out = r;
  return true;
}

std::vector<phone_variant> phone_variants(const std::vector<std::string>& phones,
                                          const std::vector<transfer_rule>& rules, int max_rules) {
  std::map<std::string, phone_variant> best;
  const auto keep = [&](const std::vector<std::string>& v, double cost, const std::string& names) {
    // A rule that drops phones can empty a one-phone word, and an empty run is no variant.
    if (v.empty() || v == phones) return;
    const std::string k = join_run(v);
    auto it = best.find(k);
    // On equal cost the way found first stays.
    if (it == best.end() || cost < it->second.cost) best[k] = {v, cost, names};
  };
  rule_search::for_each_variant(phones, rules, max_rules, rewrites, keep);
  std::vector<phone_variant> out;
  for (auto& [k, v] : best) out.push_back(std::move(v));
  // Equal costs fall back to the rules' names, not to the map's order by phones.
  std::sort(out.begin(), out.end(), [](const phone_variant& a, const phone_variant& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.rules < b.rules;
  });
  return out;
}

}  // namespace phone
