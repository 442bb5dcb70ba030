#pragma once
// The study-mode measures of the Trellis recognition: how far the freely recognised tokens lie
// from the expected ones. A weighted edit distance built for phone labels (20 vowels, 11 pairs
// that count as equal, a substitution between a vowel and another label 1000 times the
// replacement cost, recognised tokens before the first and after the last expected one at their
// own costs), normalised by the number of expected tokens, and the share of the expected tokens in
// the longest common subsequence.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

struct trvd_word_result;

namespace edit_measures {

// The five costs of the edit distance (the recogniser's configuration).
struct costs {
  float insert = 0;       // a recognised token without an expected one
  float del = 0;          // an expected token without a recognised one
  float replace = 0;      // one token for another
  float pre_insert = 0;   // a recognised token before the first expected one
  float post_insert = 0;  // a recognised token after the last expected one
};

// The tokens of a word list: the words joined by one space, those equal to one of skip left out,
// then cut at spaces and tabs with empty pieces dropped.
std::vector<std::string> tokens(const std::vector<std::string>& words, std::initializer_list<const char*> skip);
// The recognised tokens of one-best word records ("<s>" and "</s>" left out).
std::vector<std::string> recognised_tokens(const trvd_word_result* words, std::size_t count);
// The expected tokens of the aligner's word list ("sil", "sp" and "fil" left out).
std::vector<std::string> reference_tokens(const std::vector<std::string>& words);

// One of the pairs that count as equal, in either order: (aa, ah), (ae, eh), (ao, oo), (ax, er),
// (ih, iy), (uh, uw), (s, th), (z, dz), (z, dh), (dz, dh), (n, ng).
bool equal_pair(const std::string& a, const std::string& b);

// The raw distance of recognised against expected tokens: 0 without expected tokens, their count
// without recognised ones, else at most 1000; -1 when the table cannot be had.
float raw_distance(const std::vector<std::string>& recognised, const std::vector<std::string>& expected,
                   const costs& c);
// The raw distance divided by the number of expected tokens; 0 without expected tokens.
float edit_distance(const std::vector<std::string>& recognised, const std::vector<std::string>& expected,
                    const costs& c);
// The length of the longest common subsequence (exact tokens) divided by the number of expected
// tokens: 0 without expected tokens, 1 without recognised ones.
float lcs_ratio(const std::vector<std::string>& recognised, const std::vector<std::string>& expected);

}  // namespace edit_measures
