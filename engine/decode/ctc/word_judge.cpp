/*
 * Decides whether a word said alone was the paper word, an accented form of it or another word.
 * word_rivals gathers the candidates, hypothesis_score gives each text its forced path over the
 * same frames, and judge_word compares the best of each kind after their costs. Minus infinity
 * stands for a hypothesis that cannot be scored, and it is tested for before any subtraction that
 * would mix two of them.
 */
#include "engine/decode/ctc/word_judge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "engine/decode/ctc/force_align.h"
#include "engine/decode/ctc/spelling.h"

namespace ctc {

namespace {

// Loses every greater-than test against a real score, so it serves as the start value of a search
// for the best.
constexpr double k_none = -std::numeric_limits<double>::infinity();

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

const char* verdict_name(word_verdict v) {
  switch (v) {
    case word_verdict::as_read: return "as_read";
    case word_verdict::accent: return "accent";
    case word_verdict::other: return "other";
  }
  return "as_read";
}

std::vector<std::string> one_letter_neighbours(const std::string& word, const word_lexicon& lexicon) {
  const std::string w = fold_key(word);
  static const std::string k_letters = "abcdefghijklmnopqrstuvwxyz'";
  std::set<std::string> found;
  const auto try_word = [&](const std::string& s) {
    if (s != w && !s.empty() && lexicon.count(s)) found.insert(s);
  };
  // i runs one past the last letter so that a letter can also be put in at the end. Doubled
  // letters produce the same neighbour several times, which the set folds into one; it also makes
  // the order alphabetical.
  for (std::size_t i = 0; i <= w.size(); ++i) {
    if (i < w.size()) try_word(w.substr(0, i) + w.substr(i + 1));
    for (char c : k_letters) {
      try_word(w.substr(0, i) + c + w.substr(i));
      if (i < w.size() && w[i] != c) try_word(w.substr(0, i) + c + w.substr(i + 1));
    }
  }
  return {found.begin(), found.end()};
}

std::vector<std::string> word_rivals(const std::string& paper, const std::vector<std::string>& heard,
                                     const std::vector<std::string>& searched, const word_lexicon& lexicon) {
  std::vector<std::string> out;
  // Starting with the paper word keeps it out of the list whichever source offers it.
  std::set<std::string> seen{fold_key(paper)};
  const auto add = [&](const std::string& text) {
    if (!text.empty() && seen.insert(text).second) out.push_back(text);
  };
  std::vector<std::string> known;
  for (const std::string& h : heard) {
    const std::string k = fold_key(h);
    if (lexicon.count(k)) known.push_back(k);
  }
  // One unknown heard word drops the joined phrase, yet the known ones still go in singly. With a
  // single heard word the phrase and the word are the same, and add keeps one.
  if (!known.empty() && known.size() == heard.size()) add(join_words(known));
  for (const std::string& k : known) add(k);
  for (const std::string& s : searched) {
    std::vector<std::string> words = split_words(fold_key(s));
    bool all = !words.empty();
    for (const std::string& w : words) all = all && lexicon.count(w) > 0;
    if (all) add(join_words(words));
  }
  for (const std::string& n : one_letter_neighbours(paper, lexicon)) add(n);
  return out;
}

double hypothesis_score(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                        const std::string& text) {
  const speller spell(letters);
  std::vector<spelling> words;
  for (const std::string& w : split_words(text)) {
    spelling s = spell.spell(w);
    // One unspelt word voids the whole text, since a path without it would leave its frames to the
    // other words.
    if (!s.ok || s.tokens.empty()) return k_none;
    words.push_back(std::move(s));
  }
  if (words.empty() || posteriors.frames <= 0) return k_none;
  const forced_alignment a = force_align(posteriors, letters, words);
  return a.aligned && std::isfinite(a.total) ? a.total : k_none;
}

word_judgement judge_word(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                          const std::string& paper, const std::vector<accent_variant>& variants,
                          const std::vector<std::string>& rivals, const judge_options& options) {
  word_judgement j;
  // A letter said alone is said by its name, which the dictionary holds as other words ("h" heard
  // "age", "u" heard "you"): no judgement.
  std::string letters_of_paper;
  for (char c : fold_key(paper))
    if (c >= 'a' && c <= 'z') letters_of_paper += c;
  // Only a to z count, so "A." has one letter and a number has none; both return the defaults,
  // with judged false and the scores at 0.
  if (letters_of_paper.size() <= 1) return j;
  j.paper = hypothesis_score(posteriors, letters, paper);
  j.accent = k_none;
  std::set<std::string> own{fold_key(paper)};
  for (const accent_variant& v : variants) {
    // Entered before scoring, so a variant that does not fit the frames still cannot come back as
    // a rival. The text goes in as given while rivals are looked up folded, so variants are
    // expected in lower case.
    own.insert(v.text);
    const double s = hypothesis_score(posteriors, letters, v.text);
    if (s == k_none) continue;
    if (s - v.cost > j.accent) {
      j.accent = s - v.cost;
      j.accent_text = v.text;
      j.accent_rules = v.rules;
    }
  }
  j.rival = k_none;
  for (const std::string& r : rivals) {
    const std::string key = fold_key(r);
    if (own.count(key)) continue;
    const std::vector<std::string> words = split_words(key);
    if (words.empty()) continue;
    const double s = hypothesis_score(posteriors, letters, key);
    if (s == k_none) continue;
    // At a cost of 4, a two-word rival with a path of -20 counts as -24.
    const double v = s - options.extra_word_cost * static_cast<double>(words.size() - 1);
    if (v > j.rival) {
      j.rival = v;
      j.rival_text = key;
    }
  }
  const double own_best = std::max(j.paper, j.accent);
  j.judged = own_best != k_none || j.rival != k_none;
  if (!j.judged) return j;
  // Stays 0 when either side has no score, so a margin of 0 alone does not mean a tie.
  if (j.rival != k_none && own_best != k_none) j.margin = own_best - j.rival;
  // With other_margin 2, paper -30 and accent -28, a rival at -25 leads by 3 and wins. At -27 it
  // leads by only 1, and the accent is chosen because it beats the paper. Equal paper and accent
  // scores give as_read.
  if (j.rival != k_none && (own_best == k_none || own_best - j.rival < -options.other_margin)) {
    j.verdict = word_verdict::other;
  } else if (j.accent > j.paper) {
    j.verdict = word_verdict::accent;
  } else {
    j.verdict = word_verdict::as_read;
  }
  return j;
}

}  // namespace ctc
