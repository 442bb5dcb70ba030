// trvd_testkit: back-off trigram ARPA texts from token sequences.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tools/trvd_testkit/trvd_testkit.h"

namespace trvd_testkit {

namespace {

// Counts word n-grams up to order three over token sequences and writes them as one back-off ARPA
// text. Sentences normally pass through wrap first, since arpa_from_sentences adds no boundary
// tokens itself. The counts become discounted probabilities, and the mass the discount frees goes
// into the back-off weights. Output follows map order, so equal input gives equal text.
constexpr double kDiscount = 0.5;

using Gram = std::vector<std::string>;

std::string line(double logp, const Gram& g, const double* bow) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", logp);
  std::string s = buf;
  for (const std::string& w : g) s += " " + w;
  if (bow) {
    std::snprintf(buf, sizeof buf, " %.6f", *bow);
    s += buf;
  }
  return s + "\n";
}

}  // namespace

// Reversal comes after the marks are added, so a reversed sentence starts with "</s>" and ends
// with "<s>".
std::vector<std::string> wrap(const std::vector<std::string>& words, bool reversed) {
  std::vector<std::string> s{"<s>"};
  s.insert(s.end(), words.begin(), words.end());
  s.push_back("</s>");
  if (reversed) std::reverse(s.begin(), s.end());
  return s;
}

std::string arpa_from_sentences(const std::vector<std::vector<std::string>>& sentences) {
  std::map<Gram, double> c1, c2, c3;
  std::map<Gram, double> hist1, hist2;  // history counts: how often a word (pair) is followed
  double tokens = 0;
  for (const auto& s : sentences) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      c1[{s[i]}] += 1;
      tokens += 1;
      if (i >= 1) {
        c2[{s[i - 1], s[i]}] += 1;
        hist1[{s[i - 1]}] += 1;
      }
      if (i >= 2) {
        c3[{s[i - 2], s[i - 1], s[i]}] += 1;
        hist2[{s[i - 2], s[i - 1]}] += 1;
      }
    }
  }
  // Unigrams: add-half over the vocabulary.
  const double V = static_cast<double>(c1.size());
  std::map<Gram, double> p1, p2, p3;
  for (const auto& [g, c] : c1) p1[g] = (c + 0.5) / (tokens + 0.5 * V);
  // A pair seen twice after a history seen twice gets (2 - 0.5) / 2 = 0.75, leaving 0.25 for
  // back-off. The history key exists already, so [] inserts nothing and the later hist1.count
  // tests stay true to the data.
  for (const auto& [g, c] : c2) p2[g] = (c - kDiscount) / hist1[{g[0]}];
  for (const auto& [g, c] : c3) p3[g] = (c - kDiscount) / hist2[{g[0], g[1]}];
  // Back-off weights: the mass left by the seen successors over the lower order's mass of the
  // unseen ones.
  auto bow = [&](const std::map<Gram, double>& higher, const Gram& h, auto&& lower) {
    double seen = 0, lower_seen = 0;
    // A history sorts directly before its own extensions, so they form one run starting at
    // lower_bound, and the first key with another prefix ends it.
    for (auto it = higher.lower_bound(h); it != higher.end(); ++it) {
      if (!std::equal(h.begin(), h.end(), it->first.begin())) break;
      seen += it->second;
      lower_seen += lower(Gram(it->first.begin() + 1, it->first.end()));
    }
    // With seen 0.75 and lower_seen 0.3 this is log10(0.25 / 0.7), about -0.447. The floors keep
    // the logarithm finite when either mass is used up.
    return std::log10(std::max(1.0 - seen, 1e-9) / std::max(1.0 - lower_seen, 1e-9));
  };
  auto p1_of = [&](const Gram& g) { return p1[g]; };
  auto p2_of = [&](const Gram& g) {
    auto it = p2.find(g);
    if (it != p2.end()) return it->second;
    return p1[{g[1]}];
  };
  std::string out = "\\data\\\n";
  out += "ngram 1=" + std::to_string(p1.size()) + "\nngram 2=" + std::to_string(p2.size()) +
         "\nngram 3=" + std::to_string(p3.size()) + "\n\n\\1-grams:\n";
  for (const auto& [g, p] : p1) {
    const double b = bow(p2, g, p1_of);
    // A gram never followed by a word, such as a closing "</s>", is written without a weight.
    out += line(std::log10(p), g, hist1.count(g) ? &b : nullptr);
  }
  out += "\n\\2-grams:\n";
  for (const auto& [g, p] : p2) {
    const double b = bow(p3, g, p2_of);
    out += line(std::log10(p), g, hist2.count(g) ? &b : nullptr);
  }
  out += "\n\\3-grams:\n";
  for (const auto& [g, p] : p3) out += line(std::log10(p), g, nullptr);
  return out + "\n\\end\\\n";
}

}  // namespace trvd_testkit
