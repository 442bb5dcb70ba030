/*
 * Pairs the heard words with the paper's in order. align_words turns the string alignment's
 * operations into index pairs, softening near spellings to matches as it goes, and then
 * join_breaks rewrites runs of unmatched pairs whose letters agree across different word breaks.
 * Each step keeps every paper and heard index exactly once. The comparisons are byte by byte, so
 * case counts as a difference.
 */
#include "engine/decode/ctc/word_align.h"

#include <algorithm>

#include "engine/text/paper/string_dp.h"

namespace ctc {
namespace {

void append_letters(std::string* out, const std::string& word) {
  for (char c : word)
    if (c != '\'') out->push_back(c);
}

// The window pairs[b, e) as one joined run when it holds words of both sides, none of them
// matched, spelling the same letters; false leaves it alone. The run takes as many pairs as it has
// words less one, which a window of substitutions (a paper and a heard word each) is short of:
// "every day" heard "EVERYD AY" is two pairs and a run of three; *length is the run's.
bool join(std::vector<word_pair>* pairs, std::size_t b, std::size_t e, const std::vector<std::string>& paper,
          const std::vector<std::string>& heard, std::size_t* length) {
  std::string a, h;
  std::vector<int> ps, hs;
  for (std::size_t i = b; i < e; ++i) {
    const word_pair& p = (*pairs)[i];
    if (p.kind == pair_kind::matched) return false;
    if (p.paper >= 0) {
      ps.push_back(p.paper);
      append_letters(&a, paper[static_cast<std::size_t>(p.paper)]);
    }
    if (p.heard >= 0) {
      hs.push_back(p.heard);
      append_letters(&h, heard[static_cast<std::size_t>(p.heard)]);
    }
  }
  // Words made only of apostrophes leave no letters, and two empty strings would compare equal, so
  // an empty side is refused.
  if (ps.empty() || hs.empty() || a.empty() || a != h) return false;
  std::vector<word_pair> run;
  // For paper "every day" heard "everyd ay" the run is (0, 0), (-1, 1), (1, -1): each index
  // appears once and rises on its own side.
  run.push_back({pair_kind::matched, ps[0], hs[0], false, true});
  for (std::size_t k = 1; k < hs.size(); ++k) run.push_back({pair_kind::matched, -1, hs[k], false, true});
  for (std::size_t k = 1; k < ps.size(); ++k) run.push_back({pair_kind::matched, ps[k], -1, false, true});
  const auto first = pairs->begin() + static_cast<std::ptrdiff_t>(b);
  pairs->erase(first, pairs->begin() + static_cast<std::ptrdiff_t>(e));
  // begin() is taken again because the erase has invalidated first.
  pairs->insert(pairs->begin() + static_cast<std::ptrdiff_t>(b), run.begin(), run.end());
  *length = run.size();
  return true;
}

void join_breaks(std::vector<word_pair>* pairs, const std::vector<std::string>& paper,
                 const std::vector<std::string>& heard) {
  for (std::size_t i = 0; i < pairs->size(); ++i) {
    // The widest window is tried first, so a run is taken whole. At n = 1 a single substituted
    // pair such as "don't" / "dont" can still join. The size is read anew on each turn, since a
    // join may lengthen the list.
    for (std::size_t n = std::min<std::size_t>(k_join_pairs, pairs->size() - i); n >= 1; --n) {
      std::size_t length = 0;
      if (join(pairs, i, i + n, paper, heard, &length)) {
        // With the loop's own step this lands on the pair after the run; its pairs are matched now
        // and would block any window holding them.
        i += length - 1;
        break;
      }
    }
  }
}

}  // namespace

bool one_letter_apart(const std::string& a, const std::string& b) {
  const std::string& longer = a.size() > b.size() ? a : b;
  const std::string& shorter = a.size() > b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  // Skips one letter of the longer word where the two part and wants the rest equal: "colour" /
  // "color" part at index 4, leaving "r" and "r". When the shorter is a plain prefix, i + 1 equals
  // the longer's size, which compare accepts as an empty tail.
  return longer.compare(i + 1, std::string::npos, shorter, i, std::string::npos) == 0;
}

bool one_letter_replaced(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  std::size_t differ = 0;
  // Counting stops at the second difference, as the result is then settled.
  for (std::size_t i = 0; i < a.size() && differ < 2; ++i) differ += a[i] != b[i];
  return differ == 1;
}

bool far_longer(const std::string& paper, const std::string& heard, int extra) {
  if (extra <= 0) return false;
  // Both bounds matter: with extra 3, "is" / "happier" passes with 7 against 4 and 5, but "a" /
  // "to" has twice the letters and fails 2 against 4.
  return heard.size() >= 2 * paper.size() && heard.size() >= paper.size() + static_cast<std::size_t>(extra);
}

std::vector<word_pair> align_words(const std::vector<std::string>& paper, const std::vector<std::string>& heard,
                                   const word_align_options& options) {
  dp::string_dp dp(-1.0f, -1.0f, -1.2f, 0.0f, 0.0f, 0.0f);
  dp::align_input in;
  in.first = paper;
  in.second = heard;
  in.mode = 0;
  dp.align(in);
  std::vector<word_pair> out;
  out.reserve(dp.entries.size());
  // The indexes come only from counting operations, so each case must advance exactly the sides it
  // consumes.
  int p = 0, h = 0;
  for (const dp::align_entry& e : dp.entries) {
    word_pair pair;
    switch (e.kind) {
      case dp::op_match:
        pair = {pair_kind::matched, p++, h++, false};
        break;
      case dp::op_substitute: {
        pair = {pair_kind::substituted, p++, h++, false};
        const std::string& a = paper[static_cast<std::size_t>(pair.paper)];
        const std::string& b = heard[static_cast<std::size_t>(pair.heard)];
        // A negative option is raised to 0 before the cast, which would otherwise make it a huge
        // length that no word reaches.
        const auto shortest = static_cast<std::size_t>(std::max(0, options.near_min_letters));
        const auto shortest_replaced = static_cast<std::size_t>(std::max(0, options.near_replace_min_letters));
        const std::size_t both = std::min(a.size(), b.size());
        if (options.near_spelling && ((both >= shortest && one_letter_apart(a, b)) ||
                                      (both >= shortest_replaced && one_letter_replaced(a, b)))) {
          pair.kind = pair_kind::matched;
          pair.near = true;
        }
        // Set after the near test, so a pair just turned into a match is never marked longer.
        pair.longer = pair.kind == pair_kind::substituted && far_longer(a, b, options.far_longer_extra);
        break;
      }
      case dp::op_delete:
        pair = {pair_kind::deleted, p++, -1, false};
        break;
      default:  // op_insert (mode 0 writes no op_insert_weak)
        pair = {pair_kind::inserted, -1, h++, false};
        break;
    }
    out.push_back(pair);
  }
  // Runs last because it needs the final kinds: a near pair is already matched and ends a run.
  if (options.join_breaks) join_breaks(&out, paper, heard);
  return out;
}

}  // namespace ctc
