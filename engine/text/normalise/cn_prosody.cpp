/*
 * Turns the two scores of a word boundary into a break probability and chooses the phrase breaks.
 * prosody_probability evaluates a logistic curve in integers, with a table built on first use.
 * phrase_break_pick walks left to right: it weighs each boundary's score by a prior for the phrase
 * length it would give, fixes the best one as a break and starts again after it. Both overwrite b
 * and n in place, so the scores they were given are gone afterwards.
 */
#include "engine/text/normalise/cn_prosody.h"

#include <cmath>

const std::int32_t prosody_prior_cn[prosody_prior_cn_limit] = {0,     50,    1755,  4120,  11872, 12090, 14415, 14287,
                                                               12243, 13502, 8785,  4983,  1673,  140,   28,    13,
                                                               10,    8,     5,     8,     3,     5,     5};
const std::int32_t prosody_prior_en[prosody_prior_en_limit] = {22,  46,  93,  129, 177, 225, 256, 251, 252, 221,
                                                               189, 157, 124, 94,  63,  40,  22,  25,  13,  3};

namespace {
struct logistic_table {
  std::int32_t v[700];
  logistic_table() {
    for (int d = 0; d < 700; ++d) v[d] = static_cast<std::int32_t>(std::lround(1024.0 * std::exp((d + 1) / 100.0)));
  }
};
}  // namespace

const std::int32_t* prosody_logistic() {
  static const logistic_table table;
  return table.v;
}

void prosody_probability(prosody_item* item) {
  const std::int64_t b = item->b;
  const std::int64_t n = item->n;
  if (b == n) return;
  const std::int64_t d = (b > n ? b - n : n - b) / 10;
  const std::int32_t* l = prosody_logistic();
  std::int64_t p = 0;
  // With x = l[d] / 1024 this is 256x / (1 + x), and the branch below is 256 / (1 + x). For b - n
  // = 1000, d is 100, l[d] is 2811 and p is 187, leaving 69 for n.
  if (b > n) p = d < 700 ? (std::int64_t{1} << 24) / ((std::int64_t{1} << 26) / l[d] + (1 << 16)) : 256;
  else p = d < 550 ? (std::int64_t{1} << 24) / ((static_cast<std::int64_t>(l[d]) + 1024) << 6) : 0;
  item->b = static_cast<std::int32_t>(p);
  item->n = static_cast<std::int32_t>(256 - p);
}

int prosody_sum_syllables(const prosody_item* items, int from, int to) {
  int sum = 0;
  for (int i = from; i <= to; ++i) sum += items[i].syllables;
  return sum;
}

void phrase_break_pick(prosody_item* items, int count, int kind) {
  if (items == nullptr || count <= 0) return;
  const std::int32_t* prior = kind == 2 ? prosody_prior_en : prosody_prior_cn;
  const int limit = kind == 2 ? prosody_prior_en_limit : prosody_prior_cn_limit;
  auto mark = [&](int i, bool brk) {
    items[i].b = brk ? 256 : 0;
    items[i].n = brk ? 0 : 256;
  };
  int start = 0;
  while (start < count - 1) {
    int best = -1;
    std::int64_t best_score = -1;
    int syllables = 0;
    for (int j = start; j < count - 1; ++j) {
      syllables += items[j].syllables;
      if (syllables >= limit) break;
      // A score this high forces a break, whatever earlier boundaries scored.
      if (items[j].b > 32766) {
        best = j;
        break;
      }
      if (items[j].b > 91) {
        // Chinese words of 2 syllables scoring 100, 120 and 200 give 100 * 1755, 120 * 11872 and
        // 200 * 14415, so the third wins.
        const std::int64_t score = static_cast<std::int64_t>(items[j].b) * prior[syllables];
        if (score > best_score) best_score = score, best = j;
      }
    }
    // No boundary passed 91 but more than 15 syllables remain, so the scan is repeated without
    // that threshold. It still needs a score above 0.
    if (best < 0 && prosody_sum_syllables(items, start, count - 1) > 15) {
      syllables = 0;
      best_score = 0;
      for (int j = start; j < count - 1; ++j) {
        syllables += items[j].syllables;
        if (syllables >= limit) break;
        const std::int64_t score = static_cast<std::int64_t>(items[j].b) * prior[syllables];
        if (score > best_score) best_score = score, best = j;
      }
    }
    if (best < 0) {
      for (int j = start; j < count - 1; ++j) mark(j, false);
      break;
    }
    // Marking stops at best, so the next round still finds unmarked scores.
    for (int j = start; j < best; ++j) mark(j, false);
    mark(best, true);
    start = best + 1;
  }
  mark(count - 1, true);
}
