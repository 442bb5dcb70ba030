/*
 * Measures how far a list of recognised tokens lies from the expected ones, as a weighted edit
 * distance and as a longest-common-subsequence share. Word records and word lists first go through
 * one routine that drops marker words and cuts the rest at blanks; the two resulting lists then go
 * to the measures. The distance fills a table with a row per recognised and a column per expected
 * token, and prices each diagonal step by how alike the two labels are. No state is kept between
 * calls.
 */
#include "engine/decode/submods/edit_measures.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/framework/text.h"
#include "engine/text/paper/string_dp.h"
#include "engine/trellis/trvd_types.h"

namespace edit_measures {

namespace {

constexpr float k_most = 1000.0f;

bool is_one_of(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (text == n) return true;
  return false;
}

// The cost of putting expected token r where recognised token h stands.
float substitution(const std::string& h, const std::string& r, const costs& c) {
  // Identity is tested first because equal_pair is false for two identical labels. The vowel test
  // comes before the pair test, so a listed pair costs 0 only when both labels lie on the same
  // side of it.
  if (h == r) return 0.0f;
  // The 20 vowel labels of the phone alignment (dp::vowel_index).
  if ((dp::vowel_index(h) > 0) != (dp::vowel_index(r) > 0)) return 1000.0f * c.replace;
  return equal_pair(h, r) ? 0.0f : c.replace;
}

}  // namespace

std::vector<std::string> tokens(const std::vector<std::string>& words, std::initializer_list<const char*> skip) {
  std::string text;
  for (const std::string& w : words) {
    // The skip test sees whole list entries before the cut: an entry "sil" goes, but "sil aa"
    // stays and yields both tokens.
    if (is_one_of(w, skip)) continue;
    text += w;
    text += ' ';
  }
  std::vector<std::string> out;
  scom::split_str(" \t", text.c_str(), &out, false, true);
  return out;
}

std::vector<std::string> recognised_tokens(const trvd_word_result* words, std::size_t count) {
  std::vector<std::string> texts;
  // A null array gives no tokens. strnlen keeps the read inside the text array even when no
  // terminator is found in it.
  for (std::size_t i = 0; words && i < count; ++i)
    texts.emplace_back(words[i].text, strnlen(words[i].text, sizeof words[i].text));
  return tokens(texts, {"<s>", "</s>"});
}

std::vector<std::string> reference_tokens(const std::vector<std::string>& words) {
  return tokens(words, {"sil", "sp", "fil"});
}

bool equal_pair(const std::string& a, const std::string& b) {
  static const char* const pairs[][2] = {{"aa", "ah"}, {"ae", "eh"}, {"ao", "oo"}, {"ax", "er"},
                                         {"ih", "iy"}, {"uh", "uw"}, {"s", "th"},  {"z", "dz"},
                                         {"z", "dh"},  {"dz", "dh"}, {"n", "ng"}};
  for (const auto& p : pairs)
    if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
  return false;
}

float raw_distance(const std::vector<std::string>& recognised, const std::vector<std::string>& expected,
                   const costs& c) {
  const std::size_t m = recognised.size(), n = expected.size();
  if (n == 0) return 0.0f;
  if (m == 0) return static_cast<float>(n);
  std::vector<float> d;
  try {
    d.assign((m + 1) * (n + 1), 0.0f);
  } catch (const std::bad_alloc&) {
    return -1.0f;
  } catch (const std::length_error&) {
    return -1.0f;
  }
  auto at = [&](std::size_t i, std::size_t j) -> float& { return d[i * (n + 1) + j]; };
  for (std::size_t i = 1; i <= m; ++i) at(i, 0) = static_cast<float>(i) * c.pre_insert;
  for (std::size_t j = 1; j <= n; ++j) at(0, j) = static_cast<float>(j) * c.del;
  for (std::size_t i = 1; i <= m; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      const float up = at(i - 1, j) + c.insert;
      const float left = at(i, j - 1) + c.del;
      const float diag = at(i - 1, j - 1) + substitution(recognised[i - 1], expected[j - 1], c);
      if (left > up && up < diag) at(i, j) = up;
      else if (left <= up && left < diag) at(i, j) = left;
      else at(i, j) = diag;
    }
  }
  // Recognised tokens after the last expected one cost the post-insertion cost each.
  float best = k_most;
  // Each k ends the alignment after k recognised tokens. With {"s", "n"} against {"th"}, insert,
  // del and replace 1, pre_insert 0.5 and post_insert 0.25, k = 0, 1, 2 give 1.5, 0.25 and 1, so
  // 0.25 is returned.
  for (std::size_t k = 0; k <= m; ++k) {
    const float v = at(k, n) + static_cast<float>(m - k) * c.post_insert;
    if (v < best) best = v;
  }
  return best;
}

float edit_distance(const std::vector<std::string>& recognised, const std::vector<std::string>& expected,
                    const costs& c) {
  if (expected.empty()) return 0.0f;
  return raw_distance(recognised, expected, c) / static_cast<float>(expected.size());
}

float lcs_ratio(const std::vector<std::string>& recognised, const std::vector<std::string>& expected) {
  const std::size_t m = recognised.size(), n = expected.size();
  if (n == 0) return 0.0f;
  if (m == 0) return 1.0f;
  std::vector<std::size_t> prev(n + 1, 0), row(n + 1, 0);
  for (std::size_t i = 1; i <= m; ++i) {
    for (std::size_t j = 1; j <= n; ++j)
      row[j] = recognised[i - 1] == expected[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
    // The swap leaves the finished row in prev. The old values in row are overwritten from column
    // 1 on, and column 0 stays 0 in both.
    std::swap(prev, row);
  }
  return static_cast<float>(prev[n]) / static_cast<float>(n);
}

}  // namespace edit_measures
