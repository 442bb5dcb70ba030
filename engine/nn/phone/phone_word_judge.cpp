/*
 * Gathers the words that could have been said instead of the paper word, scores them and the paper
 * word's own readings and variants on the same frames, and turns the score differences into a
 * call. The rivals are drawn from the lexicon, partly through the free phone reading, and go to
 * the judgement, whose margins the joint call then weighs with the letter network's. Scores are
 * log-likelihoods, so higher is better, and minus infinity marks a hypothesis that does not fit.
 */
#include "engine/nn/phone/phone_word_judge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "engine/nn/phone/phone_align.h"

namespace phone {

namespace {

// Loses to any finite score in a max, but taking one infinity from another gives NaN, so both
// sides are checked before a margin is computed.
constexpr double k_no_fit = -std::numeric_limits<double>::infinity();

std::string lower_text(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(lower_text(w));
  return out;
}

}  // namespace

const char* call_name(word_call c) {
  switch (c) {
    case word_call::as_read: return "as_read";
    case word_call::accent: return "accent";
    case word_call::other: return "other";
  }
  return "as_read";
}

double phones_score(const phone_posteriors& post, const head& h, const phone_run& phones) {
  std::vector<int> seq;
  for (const std::string& p : phones) {
    const int id = h.id_of(p);
    // Turns away the blank (0) as well as an unknown name (-1).
    if (id <= 0) return k_no_fit;
    seq.push_back(id);
  }
  phone_alignment a;
  if (seq.empty() || !align_phones(post, seq, &a) || !std::isfinite(a.score)) return k_no_fit;
  return a.score;
}

phone_run free_phones(const phone_posteriors& post, const head& h) {
  phone_run out;
  int last = 0;
  for (int t = 0; t < post.frames; ++t) {
    const float* row = post.row(t);
    const int best = static_cast<int>(std::max_element(row, row + post.phones) - row);
    if (best != 0 && best != last && best < static_cast<int>(h.phones().size())) out.push_back(h.phones()[best]);
    // A blank frame resets last too, so best ids 5 5 0 5 give the phone twice, while 5 5 5 gives
    // it once.
    last = best;
  }
  for (std::string& p : out)
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<rival_word> phone_rivals(const phone_lexicon& lexicon, const std::string& paper,
                                     const std::vector<phone_run>& paper_readings,
                                     const std::vector<std::string>& heard, const std::vector<std::string>& searched,
                                     const phone_run& free_reading, const std::vector<std::string>& inventory) {
  std::vector<rival_word> out;
  std::set<std::string> seen{lower_text(paper)};
  // Every reading of the words together (the first reading of each past the first word keeps the
  // rivals few).
  const auto add_words = [&](const std::vector<std::string>& words) {
    if (words.empty()) return;
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    // The text is noted before the lexicon is asked, so a single heard word, offered first as the
    // joined text and then alone, is taken once.
    if (!seen.insert(text).second) return;
    for (const std::string& w : words)
      if (!lexicon.readings(w)) return;
    // Two words with two and three readings give two rivals here, not six. The check above has
    // made sure that none of these lookups is null.
    for (const phone_run& first : *lexicon.readings(words.front())) {
      rival_word r{text, first, static_cast<int>(words.size())};
      for (std::size_t i = 1; i < words.size(); ++i) {
        const phone_run& next = lexicon.readings(words[i])->front();
        r.phones.insert(r.phones.end(), next.begin(), next.end());
      }
      out.push_back(std::move(r));
    }
  };
  std::vector<std::string> known;
  for (const std::string& w : heard) known.push_back(lower_text(w));
  add_words(known);
  for (const std::string& w : known) add_words({w});
  for (const std::string& s : searched) add_words(split_words(s));
  for (const std::string& s : lexicon.nearest(free_reading, k_free_edits, k_free_words)) add_words({s});
  for (const phone_run& r : paper_readings)
    for (const std::string& s : lexicon.neighbours(r, inventory)) add_words({s});
  return out;
}

phone_word_judgement judge_word(const phone_posteriors& post, const head& h, const std::vector<phone_run>& readings,
                                const std::vector<phone_variant>& variants, const std::vector<rival_word>& rivals,
                                const word_judge_options& options) {
  phone_word_judgement j;
  j.paper = k_no_fit;
  std::set<phone_run> own;
  for (const phone_run& r : readings) {
    own.insert(r);
    j.paper = std::max(j.paper, phones_score(post, h, r));
  }
  j.accent = k_no_fit;
  for (const phone_variant& v : variants) {
    own.insert(v.phones);
    const double s = phones_score(post, h, v.phones);
    // On a tie the earlier variant stays, so the order of variants decides which rules are
    // reported.
    if (s == k_no_fit || s - v.cost <= j.accent) continue;
    j.accent = s - v.cost;
    j.accent_phones = v.phones;
    j.accent_rules = v.rules;
  }
  j.rival = k_no_fit;
  for (const rival_word& r : rivals) {
    if (own.count(r.phones)) continue;
    const double s = phones_score(post, h, r.phones);
    if (s == k_no_fit) continue;
    // With the default cost of 4, a rival of three words whose path scores -40 counts as -48.
    const double v = s - options.extra_word_cost * std::max(0, r.words - 1);
    if (v > j.rival) {
      j.rival = v;
      j.rival_text = r.text;
      j.rival_phones = r.phones;
    }
  }
  const double own_best = std::max(j.paper, j.accent);
  j.judged = own_best != k_no_fit || j.rival != k_no_fit;
  if (!j.judged) return j;
  const double free_best = phones_score(post, h, free_phones(post, h));
  // Left at 0 when either side does not fit, as when the free reading is empty because each
  // frame's best is the blank.
  if (own_best != k_no_fit && free_best != k_no_fit) j.free_margin = std::min(0.0, own_best - free_best);
  if (j.rival != k_no_fit && own_best != k_no_fit) j.margin = own_best - j.rival;
  // With the default margin of 16, own_best at -60 against a rival at -40 is another word (-20),
  // while a rival at -50 is not (-10). When nothing of the paper word fits, a fitting rival wins
  // whatever its score.
  if (j.rival != k_no_fit && (own_best == k_no_fit || own_best - j.rival < -options.other_margin))
    j.call = word_call::other;
  else if (j.accent > j.paper)
    j.call = word_call::accent;
  else
    j.call = word_call::as_read;
  return j;
}

word_call joint_call(const phone_word_judgement& phones, double letter_margin, const joint_options& options) {
  const word_call own = phones.accent > phones.paper ? word_call::accent : word_call::as_read;
  if (options.free_reading) {
    // Without a fitting paper or accent path free_margin is still 0, which would read as a perfect
    // match, so the phone call is kept.
    if (!phones.judged || !std::isfinite(std::max(phones.paper, phones.accent))) return phones.call;
    const double lead = phones.free_margin + (std::isfinite(letter_margin) ? options.letter_weight * letter_margin : 0.0);
    return lead < -options.other_margin ? word_call::other : own;
  }
  if (!phones.judged || !std::isfinite(phones.paper) || !std::isfinite(phones.rival) || !std::isfinite(letter_margin))
    return phones.call;
  // The letters can overturn the phone call either way. With the default options a phone margin of
  // -18 and a letter margin of 6 give -15, so the word is kept; -10 and -30 give -25, another
  // word.
  if (phones.margin + options.letter_weight * letter_margin < -options.other_margin) return word_call::other;
  return own;
}

}  // namespace phone
