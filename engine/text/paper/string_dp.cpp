/*
 * Aligns two token strings by filling a score table, one row per second-string word and one column
 * per first-string word, then walking back from the far corner and reversing the steps found.
 * align and align_full_scan share run and differ only in whether the jump scan may be left out;
 * align_phones fills a table of its own and uses vowel_index to keep vowels from pairing with
 * other phones. Both routes replace entries and the two rates on the object, so a caller must read
 * them before aligning again.
 */
#include "engine/text/paper/string_dp.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "engine/framework/ret_code.h"

namespace dp {
namespace {

// The best score for one prefix of each string and the step that reached it. The walk back needs
// step as well as kind, because op_delete marks both a skip (step 1) and a jump (step 0).
struct cell {
  float score = 0.0f;
  std::uint8_t step = 0;  // 0 pairing, 1 first-string word alone, 2 second-string word alone
  int kind = op_match;
};

// Run lengths of the second string against the first (mode 1), scaled by run_gain / |first|.
std::vector<float> run_values(const align_input& in, float run_gain) {
  // Every word of a run gets the full run length. With first "a b c d", second "b c x" and
  // run_gain 0.1, the lengths are 2, 2, 0 and the values 0.1 x 2 / 4 = 0.05, 0.05 and 0.
  const std::size_t n = in.first.size(), m = in.second.size();
  std::vector<std::size_t> length(m, 0);
  std::size_t s = 0;
  while (s < m) {
    std::size_t i = 0;
    while (i < n && in.first[i] != in.second[s]) ++i;
    if (i == n) {
      length[s] = 0;
      ++s;
      continue;
    }
    std::size_t run = 1;
    while (s + run < m && i + run < n && in.first[i + run] == in.second[s + run]) ++run;
    for (std::size_t k = 0; k < run; ++k) length[s + k] = run;
    s += run;
  }
  std::vector<float> out(m, 0.0f);
  // Returns before the division by n below.
  if (n == 0) return out;
  for (std::size_t r = 0; r < m; ++r)
    out[r] = run_gain * static_cast<float>(length[r]) / static_cast<float>(n);
  return out;
}

}  // namespace

int string_dp::align(const align_input& input) { return run(input, true); }
int string_dp::align_full_scan(const align_input& input) { return run(input, false); }

int string_dp::run(const align_input& input, bool allow_shortcut) {
  entries.clear();
  accuracy = correct_rate = 0.0f;
  const std::vector<std::string>& first = input.first;
  const std::vector<std::string>& second = input.second;
  const std::size_t n = first.size();
  const std::size_t m = second.size();
  const bool mode1 = input.mode == 1;
  // Guards the weights[r - 1] reads in the fill and in the walk. It follows the clearing above, so
  // a refused call does not leave the previous result behind.
  if (mode1 && input.weights.size() < m) return scom::ret_code(scom::ec::invalid_arg);

  std::vector<float> runs;
  if (mode1) runs = run_values(input, run_gain);
  const std::size_t width = n + 1;
  std::vector<cell> grid((m + 1) * width);
  auto at = [&](std::size_t r, std::size_t c) -> cell& { return grid[r * width + c]; };

  // Row 0 and column 0 can only be reached by skips, so their scores add up: 0, -1, -2 and so on
  // with the default costs.
  for (std::size_t c = 1; c <= n; ++c) at(0, c) = {at(0, c - 1).score + skip_first_cost, 1, op_delete};
  for (std::size_t r = 1; r <= m; ++r) at(r, 0) = {at(r - 1, 0).score + skip_second_cost, 2, op_insert};

  // With mismatch_cost below skip_first_cost every jump scores strictly below the direct pairing
  // (the row before already reaches column c - 1 through skips for less), so the scan is left out.
  const bool scan_jumps = !(allow_shortcut && mismatch_cost < skip_first_cost);
  for (std::size_t r = 1; r <= m; ++r) {
    float equal_value = 1.0f;
    if (mode1) {
      // Example with both gains at 0.1: run value 0.05, r = 1 of 2 words and weight -2 give (1 -
      // 0.05 - 0.05) x -2 x 0.1 + 1 = 0.82.
      const float w = input.weights[r - 1];
      // (1 - F - P r / |second|) V W + 1, in that order of operations.
      equal_value =
          (1.0f - runs[r - 1] - position_gain * static_cast<float>(r) / static_cast<float>(m)) * w * weight_gain + 1.0f;
    } else if (r - 1 < input.weights.size()) {
      // A weight of 2 at gain 0.1 makes an equal pair worth 1.2; words beyond the end of weights
      // keep 1.0.
      equal_value = input.weights[r - 1] * weight_gain + 1.0f;
    }
    for (std::size_t c = 1; c <= n; ++c) {
      const bool equal = first[c - 1] == second[r - 1];
      const float pairing = equal ? equal_value : mismatch_cost;
      const float ins = at(r, c - 1).score + skip_first_cost;
      const float del = at(r - 1, c).score + skip_second_cost;
      float best = -1000000.0f;
      std::size_t best_j = c - 1;
      // When the two costs are equal a jump can tie with the direct pairing, and the smallest j
      // then wins, so the shortcut applies only to a strictly lower mismatch_cost.
      if (scan_jumps) {
        for (std::size_t j = 0; j < c; ++j) {
          const float p = pairing + at(r - 1, j).score + mismatch_cost * static_cast<float>(c - 1 - j);
          if (p > best) {
            best = p;
            best_j = j;
          }
        }
      } else {
        best = pairing + at(r - 1, c - 1).score;
      }
      cell& here = at(r, c);
      // Example with default costs, "a b c" against "a x c" at b and x: pairing gives 1 - 1.2 =
      // -0.2 and either skip gives -1, so the two words are paired as different.
      if (best > del && best > ins) {
        const int kind = best_j == c - 1 ? (equal ? op_match : op_substitute) : op_delete;
        here = {best, 0, kind};
      } else if (del > ins) {
        here = {del, 2, op_insert};
      } else {
        here = {ins, 1, op_delete};
      }
    }
  }

  // Deletions: first-string words left unpaired; insertions: second-string words left unpaired.
  int matches = 0, substitutions = 0, deletions = 0, insertions = 0;
  // Walks from the far corner to the origin, so entries come out last word first. Row 0 is handled
  // before anything else, which keeps r - 1 a valid index in the other branches.
  std::size_t r = m, c = n;
  while (r > 0 || c > 0) {
    if (r == 0) {
      entries.push_back({at(r, c).kind, first[c - 1], std::string()});
      ++deletions;
      --c;
      continue;
    }
    const cell& here = at(r, c);
    if (c == 0 || here.step == 2) {
      const int kind = mode1 && input.weights[r - 1] > -3.0f ? op_insert_weak : op_insert;
      entries.push_back({kind, second[r - 1], std::string()});
      ++insertions;
      --r;
    } else if (here.step == 0 && here.kind == op_substitute) {
      entries.push_back({op_substitute, second[r - 1], first[c - 1]});
      ++substitutions;
      --r;
      --c;
    } else if (here.step == 0) {
      // A pairing reached by a jump is written as 16 and counted as a match; the walk moves one
      // column, and the words jumped over come again as cells of the row before.
      entries.push_back({here.kind, first[c - 1], std::string()});
      ++matches;
      --r;
      --c;
    } else {
      entries.push_back({op_delete, first[c - 1], std::string()});
      ++deletions;
      --c;
    }
  }
  std::reverse(entries.begin(), entries.end());

  // Each move to a lower column raises exactly one of these three counts, so e equals the length
  // of first and is 0 only when first is empty. Three matches, one different pair and one
  // insertion give accuracy 2 / 4 and correct_rate 3 / 4. Many insertions can make accuracy
  // negative.
  const int e = matches + substitutions + deletions;
  accuracy = e ? static_cast<float>(matches - insertions) / static_cast<float>(e) : 0.0f;
  correct_rate = e ? static_cast<float>(matches) / static_cast<float>(e) : 0.0f;
  return 0;
}

int vowel_index(const std::string& text) {
  static const char* const k_vowels[] = {"aa", "ae", "ah", "ao", "ar", "aw", "ax", "ay", "eh", "er",
                                         "ey", "ih", "ir", "iy", "oo", "ow", "oy", "uh", "ur", "uw"};
  for (std::size_t i = 0; i < std::size(k_vowels); ++i)
    if (text == k_vowels[i]) return static_cast<int>(i) + 1;
  // Must stay negative: align_phones multiplies two results and reads the sign.
  return -1;
}

float string_dp::align_phones(const align_input& input) {
  const std::vector<std::string>& a = input.first;
  const std::vector<std::string>& b = input.second;
  const std::size_t n = a.size(), m = b.size();
  // Directions: 0 diagonal, 1 from the left (a first-string phone unpaired), 2 from above.
  struct cell {
    float score = 0.0f;
    int dir = 0;
  };
  std::vector<cell> t((m + 1) * (n + 1));
  auto at = [&](std::size_t i, std::size_t j) -> cell& { return t[i * (n + 1) + j]; };
  for (std::size_t j = 1; j <= n; ++j) at(0, j) = {at(0, j - 1).score + skip_first_cost, 1};
  for (std::size_t i = 1; i <= m; ++i) at(i, 0) = {at(i - 1, 0).score + skip_second_cost, 2};
  for (std::size_t i = 1; i <= m; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      const float up = at(i - 1, j).score + skip_second_cost;
      const float left = at(i, j - 1).score + skip_first_cost;
      float pair;
      // The product is negative only for a vowel with a non-vowel: "aa" and "t" give 1 x -1, while
      // "b" and "t" give -1 x -1 = 1.
      if (vowel_index(b[i - 1]) * vowel_index(a[j - 1]) < 0)
        pair = -10000.0f;
      else if (b[i - 1] == a[j - 1])
        pair = 1.0f;
      else
        pair = mismatch_cost;
      const float diagonal = at(i - 1, j - 1).score + pair;
      // Example with default costs, "ah" against "t": the pairing scores -10000 and both skips -2.
      // The tie goes to the left step, so the entries read 32 for "t", then 16 for "ah".
      if (diagonal > up && diagonal > left)
        at(i, j) = {diagonal, 0};
      else if (up > left)
        at(i, j) = {up, 2};
      else
        at(i, j) = {left, 1};
    }
  }
  std::vector<align_entry> out;
  int matches = 0, different = 0, unpaired_first = 0, unpaired_second = 0;
  std::size_t i = m, j = n;
  while (i > 0 || j > 0) {
    // On an edge only one direction is left, so neither index can drop below zero.
    const int dir = j == 0 ? 2 : i == 0 ? 1 : at(i, j).dir;
    if (dir == 0) {
      if (a[j - 1] == b[i - 1]) {
        out.push_back({op_match, a[j - 1], {}});
        ++matches;
      } else {
        out.push_back({op_substitute, b[i - 1], a[j - 1]});
        ++different;
      }
      --i;
      --j;
    } else if (dir == 1) {
      out.push_back({op_delete, a[j - 1], {}});
      ++unpaired_first;
      --j;
    } else {
      out.push_back({op_insert, b[i - 1], {}});
      ++unpaired_second;
      --i;
    }
  }
  std::reverse(out.begin(), out.end());
  entries = std::move(out);
  const int e = matches + different + unpaired_first;
  accuracy = e == 0 ? 0.0f : static_cast<float>(matches - unpaired_second) / static_cast<float>(e);
  correct_rate = e == 0 ? 0.0f : static_cast<float>(matches) / static_cast<float>(e);
  return mismatch_cost * static_cast<float>(different) + skip_first_cost * static_cast<float>(unpaired_first) +
         static_cast<float>(matches) + skip_second_cost * static_cast<float>(unpaired_second);
}

}  // namespace dp
