/*
 * Builds a small labelled set of answers to choice papers and fits the two thresholds of the
 * wrong-keyword rule on it. The paper table feeds three outputs that must agree: the paper text,
 * the answers to score and the list of recordings to speak. Answers and recordings are joined only
 * by name, so both sides build the same "_r" and "_w" names. Fitting and counting go through one
 * rule function, and the hits, the use flags and the set are matched by index.
 */
#include "tools/scorefit/keyword_set.h"

#include <algorithm>
#include <cmath>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/rule_fit.h"

namespace scorefit {

// The order matters: an answer's paper and source are indexes into this table, and each paper
// borrows its "other" answers from the entry after it. A choice and its key phrase share an index,
// and the right index counts from 0 although the paper text numbers choices from 1. Names become
// recording names, so they must stay distinct.
const keyword_paper k_keyword_paper_list[k_keyword_papers] = {
    {"saturday", "Where does Tom go on Saturday morning?",
     {"He goes to the library to read books.", "He goes to the park to play football.", "He stays at home and watches television."},
     {"library books", "park football", "home television"}, 0},
    {"breakfast", "What does Lucy have for breakfast?",
     {"She has bread and milk.", "She has rice and soup.", "She has eggs and orange juice."},
     {"bread milk", "rice soup", "eggs juice"}, 2},
    {"transport", "How does Mike go to school?",
     {"He rides his bike.", "He takes the bus with his friends.", "He walks with his sister."},
     {"rides bike", "bus friends", "walks sister"}, 1},
    {"weather", "What was the weather like yesterday?",
     {"It was sunny and hot.", "It rained all afternoon.", "It was cold and windy."},
     {"sunny hot", "rained afternoon", "cold windy"}, 2},
    {"job", "What does Anna's mother do?",
     {"She is a doctor in a hospital.", "She teaches music at a school.", "She works in a bank."},
     {"doctor hospital", "teaches music", "works bank"}, 0},
    {"animal", "What animal does Jack want?",
     {"He wants a small rabbit.", "He wants a black cat.", "He wants a big dog."},
     {"small rabbit", "black cat", "big dog"}, 2},
    {"party", "When is the birthday party?",
     {"It is on Friday evening.", "It is on Sunday afternoon.", "It is on Monday morning."},
     {"friday evening", "sunday afternoon", "monday morning"}, 1},
    {"hobby", "What does Peter like doing?",
     {"He likes painting pictures.", "He likes playing the guitar.", "He likes swimming in the river."},
     {"painting pictures", "playing guitar", "swimming river"}, 1},
    {"shopping", "What did Mary buy at the shop?",
     {"She bought a red dress.", "She bought some apples and bananas.", "She bought a mobile phone."},
     {"red dress", "apples bananas", "mobile phone"}, 0},
    {"holiday", "Where did the family go last summer?",
     {"They swam in the sea at the beach.", "They visited a farm in the country.", "They climbed a high mountain."},
     {"sea beach", "farm country", "climbed mountain"}, 2},
};

namespace {

// The paper's wrong choices, in paper order.
std::vector<int> wrong_choices(const keyword_paper& p) {
  // With the right choice at 1 this gives {0, 2}.
  std::vector<int> out;
  for (int c = 0; c < 3; ++c)
    if (c != p.right) out.push_back(c);
  return out;
}

struct spoken_by {
  const char* name;
  int wpm;
};
// The right choice's voices, then the wrong choices' (the first wrong choice, the second, the
// first again).
constexpr spoken_by k_right_voices[3] = {{"en-us", 160}, {"en-gb-x-rp+f2", 150}, {"en+m3", 140}};
constexpr spoken_by k_wrong_voices[3] = {{"en-us+f4", 170}, {"en+m1", 145}, {"en-gb-x-rp", 180}};
// These index the result of wrong_choices, not the paper's choices. For "transport", whose right
// choice is 1, the wrong ones are {0, 2}, so _w0 and _w2 speak choice 0 and _w1 speaks choice 2.
constexpr int k_wrong_of[3] = {0, 1, 0};

// A missing name reads as 0 and still counts as an answer. Narrowing to float here puts the fit's
// candidates and the rule's comparisons on the same values.
float hit_of(const std::map<std::string, double>& rej, const char* name) {
  const auto it = rej.find(name);
  return it == rej.end() ? 0.0f : static_cast<float>(it->second);
}

// Candidates for a threshold compared with ">=": the least value (every answer reaches it), the
// values between neighbouring distinct values as floats strictly between them, and one beyond the
// greatest (no answer reaches it).

}  // namespace

std::string keyword_paper_text(const keyword_paper& p) {
  std::string text = std::string("[content]") + p.question;
  for (const char* c : p.choices) text += std::string(" ") + c;
  text += "\n[choice]";
  for (int c = 0; c < 3; ++c) text += std::to_string(c + 1) + ". " + p.choices[c] + "\n";
  text += std::string("[keywords]") + p.keys[p.right] + "\n[antikeywords]";
  const std::vector<int> wrong = wrong_choices(p);
  // The separator goes before every phrase but the first: "saturday" gives "park football|home
  // television".
  for (std::size_t i = 0; i < wrong.size(); ++i) text += (i ? "|" : "") + std::string(p.keys[wrong[i]]);
  return text + "\n[question]" + p.question + "\n";
}

std::vector<keyword_answer> keyword_set(int papers) {
  std::vector<keyword_answer> out;
  // Counts outside the table are clamped: a negative one gives an empty set, one above ten the
  // full set.
  const int n = std::clamp(papers, 0, k_keyword_papers);
  for (int p = 0; p < n; ++p) {
    const std::string name = k_keyword_paper_list[p].name;
    // The next paper of the whole set: the short forms' other answers are the full set's.
    const int next = (p + 1) % k_keyword_papers;
    const std::string other = k_keyword_paper_list[next].name;
    for (int k = 0; k < 3; ++k) out.push_back({p, p, keyword_kind::right, name + "_r" + std::to_string(k)});
    for (int k = 0; k < 3; ++k) out.push_back({p, p, keyword_kind::wrong, name + "_w" + std::to_string(k)});
    // Source and paper differ only here: the last paper, "holiday", is answered by saturday_r0 to
    // saturday_r2. These reuse recordings already listed, so no extra ones are spoken.
    for (int k = 0; k < 3; ++k) out.push_back({next, p, keyword_kind::other, other + "_r" + std::to_string(k)});
  }
  return out;
}

std::vector<bool> keyword_training(const std::vector<keyword_answer>& set) {
  std::vector<std::string> questions;
  // Keyed by the paper answered, not by the recording's source, so a paper's nine answers share
  // one question and stay on one side of the split.
  for (const keyword_answer& a : set) questions.push_back(k_keyword_paper_list[a.paper].question);
  return training_split(questions, k_set_seed);
}

// The committed list is compared with this text byte for byte, comment lines included, so a change
// to a voice, speed, sentence or heading means writing that file again. Each row has five
// tab-separated columns.
std::string keyword_list_text() {
  std::string text =
      "# The wrong-keyword set (tools/scorefit/keyword_set.h; written by keyword_list_text): ten choice\n"
      "# papers, each paper's right choice spoken by three voices and its wrong choices by three more\n"
      "# (the first wrong choice twice).\n"
      "# name\tvoice\twpm\tkind\ttext\n";
  for (const keyword_paper& p : k_keyword_paper_list) {
    const std::vector<int> wrong = wrong_choices(p);
    for (int k = 0; k < 3; ++k)
      text += std::string(p.name) + "_r" + std::to_string(k) + "\t" + k_right_voices[k].name + "\t" +
              std::to_string(k_right_voices[k].wpm) + "\ttext\t" + p.choices[p.right] + "\n";
    for (int k = 0; k < 3; ++k)
      text += std::string(p.name) + "_w" + std::to_string(k) + "\t" + k_wrong_voices[k].name + "\t" +
              std::to_string(k_wrong_voices[k].wpm) + "\ttext\t" + p.choices[wrong[k_wrong_of[k]]] + "\n";
  }
  return text;
}

bool hits_wrong_keywords(float keywords_threshold, float antikeywords_threshold, float kw, float akw) {
  // The second branch catches a half-heard wrong choice. With thresholds 0 for kw and 0.75 for
  // akw, hits of kw 0 and akw 0.5 raise, while kw 1 and akw 0.5 do not, since 0.5 is below 1.2.
  return akw >= antikeywords_threshold || (kw >= keywords_threshold && akw >= kw + 0.2f);
}

double keyword_thresholds::balanced_error() const {
  // A kind with no answers adds no error instead of dividing by zero. With 2 of 3 wrong choices
  // found and 0 of 5 others raised, the result is 0.5 * (1/3), about 0.167.
  const double missed = wrong ? 1.0 - static_cast<double>(wrong_found) / wrong : 0.0;
  const double raised = others ? static_cast<double>(others_flagged) / others : 0.0;
  return 0.5 * (missed + raised);
}

keyword_thresholds keyword_rates(float keywords_threshold, float antikeywords_threshold,
                                 const std::vector<keyword_answer>& set,
                                 const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use) {
  keyword_thresholds r;
  r.keywords = keywords_threshold;
  r.antikeywords = antikeywords_threshold;
  // Stops at the shortest of the three lists, so answers beyond it are not counted.
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    if (!use[n]) continue;
    const bool raised = hits_wrong_keywords(keywords_threshold, antikeywords_threshold, hit_of(rej[n], "keyword_hit2"),
                                            hit_of(rej[n], "antikeyword_hit2"));
    if (set[n].kind == keyword_kind::wrong) {
      ++r.wrong;
      // The bool adds 0 or 1, so found never exceeds the count above it.
      r.wrong_found += raised;
    } else {
      ++r.others;
      r.others_flagged += raised;
    }
  }
  return r;
}

std::optional<keyword_thresholds> fit_keyword_thresholds(const std::vector<keyword_answer>& set,
                                                         const std::vector<std::map<std::string, double>>& rej,
                                                         const std::vector<bool>& use) {
  std::vector<float> kw, akw;
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    if (!use[n]) continue;
    kw.push_back(hit_of(rej[n], "keyword_hit2"));
    akw.push_back(hit_of(rej[n], "antikeyword_hit2"));
  }
  // The anti-keyword candidates go first, so the pair comes back as (akw, kw), the reverse of the
  // argument order of keyword_rates; both calls swap them back. Each candidate pair recounts every
  // used answer, so the cost grows with the product of the two candidate lists.
  const auto pair = equal_error_pair(threshold_cuts(akw, 0.0f), threshold_cuts(kw, 0.0f), [&](float a, float k) {
    const keyword_thresholds r = keyword_rates(k, a, set, rej, use);
    return rule_counts{r.wrong, r.wrong_found, r.others, r.others_flagged};
  });
  if (!pair) return std::nullopt;
  // Counts once more at the chosen pair, so the result carries its own counts along with the
  // thresholds.
  return keyword_rates(pair->second, pair->first, set, rej, use);
}

}  // namespace scorefit
