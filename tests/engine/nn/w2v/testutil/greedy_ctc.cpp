/*
 * Reads letter scores into text, brings prompt words into the same written form, and measures how
 * far two texts or two score tables lie apart. A transcript and a normalised prompt can go
 * straight into the word count, which splits both at blanks and compares whole words exactly.
 */
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace w2v::testutil {

std::string greedy_transcript(const letter_posteriors& p, const letter_set& letters) {
  std::string out;
  int last = -1;
  for (int t = 0; t < p.frames; ++t) {
    const float* row = p.row(t);
    const int best = static_cast<int>(std::max_element(row, row + p.tokens) - row);
    if (best != last && best != letters.blank) {
      if (best == letters.word_delimiter) {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += letters.tokens[best];
      }
    }
    // Blanks are remembered too, so a blank between two equal letters keeps both: the frames L,
    // blank, L read "LL", while L, L reads "L".
    last = best;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string normalised_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    // std::isalnum and std::toupper are undefined for negative values, which a plain char can hold
    // for bytes above 127.
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '\'')
      out += static_cast<char>(std::toupper(u));
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string normalised_words(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& w : words) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  return normalised_text(joined);
}

int word_edits(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
  };
  const std::vector<std::string> x = split(a), y = split(b);
  // One row of the edit table, updated in place: after round i, d[j] is the number of edits
  // between the first i words of x and the first j of y. "A B" against "A C B" ends at 1.
  std::vector<int> d(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) d[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    // Holds the previous row's d[j - 1], which the inner loop has already overwritten by the time
    // a substitution needs it.
    int diag = d[0];
    d[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const int up = d[j];
      d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return d[y.size()];
}

posterior_difference compare_posteriors(const letter_posteriors& a, const letter_posteriors& b) {
  posterior_difference d;
  // Only the frames and tokens both tables have are compared; a difference in size does not show
  // in the result.
  const int frames = std::min(a.frames, b.frames), tokens = std::min(a.tokens, b.tokens);
  for (int t = 0; t < frames; ++t) {
    const float* x = a.row(t);
    const float* y = b.row(t);
    d.best_differs += std::max_element(x, x + tokens) - x != std::max_element(y, y + tokens) - y;
    for (int k = 0; k < tokens; ++k) d.largest = std::max(d.largest, static_cast<double>(std::fabs(x[k] - y[k])));
  }
  return d;
}

}  // namespace w2v::testutil
