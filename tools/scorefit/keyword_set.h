#pragma once
// The wrong-keyword set of the score fitter: ten choice papers (a question, three choices, the
// right choice's key words as the paper's [keywords], the other choices' key words as its
// [antikeywords], one phrase a choice), each answered by its right choice in three voices, by a
// wrong choice in three voices, and by the next paper's right answers (another paper's answer);
// espeak-ng list "keyword_road" (the build speaks it once). Split 70/30 by the papers' questions.
// What the keyword check of the exception checks learns from it: "keywords_hit_threshold" and
// "antikeywords_hit_threshold" at the training answers' equal-error point (wrong choices to raise
// 28707, every other answer to pass).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scorefit {

struct keyword_paper {
  const char* name;
  const char* question;
  const char* choices[3];
  const char* keys[3];  // each choice's key words, one phrase
  int right;            // the right choice
};
constexpr int k_keyword_papers = 10;
extern const keyword_paper k_keyword_paper_list[k_keyword_papers];

// The choice paper's text: "[content]" the question and the three choices, "[choice]" the choices
// numbered 1-3, "[keywords]" the right choice's key words, "[antikeywords]" the other choices' key
// words ("|" between the phrases), "[question]" the question.
std::string keyword_paper_text(const keyword_paper& p);

enum class keyword_kind { right, wrong, other };
struct keyword_answer {
  int source = 0;  // whose recording
  int paper = 0;   // whose paper it answers
  keyword_kind kind = keyword_kind::right;
  std::string recording;  // the list's name
};

// The answers of the first `papers` papers (9 a paper, in paper order: the right choice in three
// voices, a wrong choice in three voices (the first wrong choice, the second, the first again), and
// the three right answers of the next paper of the set, wrapping round, on this paper).
std::vector<keyword_answer> keyword_set(int papers = k_keyword_papers);
// Training (true) or held out, by the question of the paper answered.
std::vector<bool> keyword_training(const std::vector<keyword_answer>& set);

// The espeak-ng list "keyword_road" as the set speaks it (tools/espeakset/lists/keyword_road.tsv
// holds these bytes): each paper's right choice and its two wrong choices (the first twice).
std::string keyword_list_text();

// The keyword rule of the exception checks: raised when akw >= antikeywords_threshold, or when
// kw >= keywords_threshold and akw >= kw + 0.2, with kw the answer's "keyword_hit2" and akw its
// "antikeyword_hit2" (each 0 when absent), compared as the engine's floats.
bool hits_wrong_keywords(float keywords_threshold, float antikeywords_threshold, float kw, float akw);

struct keyword_thresholds {
  float keywords = 0.0f, antikeywords = 0.0f;
  int wrong = 0, wrong_found = 0, others = 0, others_flagged = 0;
  // The balanced error: the mean of the share of wrong choices missed and of others raised.
  double balanced_error() const;
};
// The rule's counts on the answers n with use[n] (wrong choices to raise, every other to pass).
keyword_thresholds keyword_rates(float keywords_threshold, float antikeywords_threshold,
                                 const std::vector<keyword_answer>& set,
                                 const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use);
// The thresholds at the equal-error point of those answers: among the pairs of candidates (for the
// keyword threshold the least kw, midway between neighbouring values of kw, and one beyond the
// greatest; the same over akw for the anti-keyword one) the one whose shares of wrong choices missed and of others raised are
// closest, then with the fewer errors, then that raises less, then the first in ascending order;
// nullopt without answers of both kinds.
std::optional<keyword_thresholds> fit_keyword_thresholds(const std::vector<keyword_answer>& set,
                                                         const std::vector<std::map<std::string, double>>& rej,
                                                         const std::vector<bool>& use);

}  // namespace scorefit
