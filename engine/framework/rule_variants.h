#pragma once
// The search a learner's rewrite rules share, over letters (engine/decode/ctc/accent_rules.h) and
// over phones (engine/nn/phone/transfer_rules.h): every rule at every place it applies, then, with
// more rules allowed, each further rule later in the list than the last one taken, at a place of
// the result so far that leaves every earlier change's span alone (the changes are independent:
// none rewrites what another made, so their order does not matter). The caller's
// rewrites(sequence, rule) gives each result with the place it changed; keep(result, cost, names)
// is handed every variant with its rules' summed weight and their names joined by "+". A rule has
// `from`, `to` (sequences), `weight` and `name`.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rule_search {

namespace detail {

// The changed spans [first, end) of the result so far, in its own places.
using spans = std::vector<std::pair<std::size_t, std::size_t>>;

template <class Seq, class Rule, class Rewrites, class Keep>
void extend(const Seq& seq, const std::vector<Rule>& list, std::size_t from_rule, int rules_left, const spans& changed,
            double cost, const std::string& names, Rewrites& rewrites, Keep& keep) {
  if (rules_left <= 0) return;
  for (std::size_t j = from_rule; j < list.size(); ++j) {
    const Rule& r = list[j];
    for (const auto& [next, at] : rewrites(seq, r)) {
      const std::size_t end = at + r.from.size();
      bool apart = true;
      for (const auto& [first, last] : changed) apart = apart && (at >= last || end <= first);
      if (!apart) continue;
      // The spans after the change move by its length's change; the change is a span of its own.
      spans moved;
      moved.reserve(changed.size() + 1);
      for (const auto& [first, last] : changed) {
        if (first >= end) {
          const std::size_t shift_to = r.to.size(), shift_from = r.from.size();
          moved.push_back({first + shift_to - shift_from, last + shift_to - shift_from});
        } else {
          moved.push_back({first, last});
        }
      }
      moved.push_back({at, at + r.to.size()});
      const double c = cost + r.weight;
      const std::string n = names.empty() ? r.name : names + "+" + r.name;
      keep(next, c, n);
      extend(next, list, j + 1, rules_left - 1, moved, c, n, rewrites, keep);
    }
  }
}

}  // namespace detail

template <class Seq, class Rule, class Rewrites, class Keep>
void for_each_variant(const Seq& seq, const std::vector<Rule>& list, int max_rules, Rewrites rewrites, Keep keep) {
  detail::extend(seq, list, 0, max_rules, {}, 0.0, std::string(), rewrites, keep);
}

}  // namespace rule_search
