#pragma once
// The search a learner's rewrite rules share, over letters (engine/decode/ctc/accent_rules.h) and
// over phones (engine/nn/phone/transfer_rules.h): every rule at every place it applies, then, with
// two rules allowed, a second rule later in the list at another place of the first result, leaving
// the first change's span alone. The caller's rewrites(sequence, rule) gives each result with the
// place it changed; keep(result, cost, names) is handed every variant with its rules' summed weight
// and their names joined by "+". A rule has `from`, `to` (sequences), `weight` and `name`.
#include <cstddef>
#include <string>
#include <vector>

namespace rule_search {

template <class Seq, class Rule, class Rewrites, class Keep>
void for_each_variant(const Seq& seq, const std::vector<Rule>& list, int max_rules, Rewrites rewrites, Keep keep) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (const auto& [once, at] : rewrites(seq, list[i])) {
      keep(once, list[i].weight, list[i].name);
      if (max_rules < 2) continue;
      const std::size_t end1 = at + list[i].to.size();
      for (std::size_t j = i + 1; j < list.size(); ++j)
        for (const auto& [twice, at2] : rewrites(once, list[j]))
          if (at2 >= end1 || at2 + list[j].from.size() <= at)
            keep(twice, list[i].weight + list[j].weight, list[i].name + "+" + list[j].name);
    }
  }
}

}  // namespace rule_search
