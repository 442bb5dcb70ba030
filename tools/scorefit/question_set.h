#pragma once
// The question-read-aloud set of the score fitter: ten topic papers (a title, key words, two
// reference answers and the question as the paper's [question] element), each answered by its
// question read aloud in three voices, by three answers to it, and by the next topic's three
// answers (off-topic); espeak-ng list "question_road" (the build speaks it once). Split 70/30 by
// the papers' titles. What the topic chain's exception checks learn from it: the off-topic model
// of free answers ("rej_svm_topic", answers and questions against off-topic answers) and the
// read-the-question thresholds ("answer_hit_threshold", "title_hit_threshold"), both at the
// training answers' equal-error points.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"

namespace scorefit {

struct question_topic {
  const char* name;
  const char* title;
  const char* keywords;  // "|"-separated
  const char* question;
  const char* references[2];
};
constexpr int k_question_topics = 10;
extern const question_topic k_question_topic_list[k_question_topics];

// The topic paper's text: "[topic]1. <title>||<keywords>", the two reference answers, then
// "[question]<question>".
std::string question_paper_text(const question_topic& t);

enum class question_kind { question, answer, offtopic };
struct question_answer {
  int topic = 0;  // whose recording
  int paper = 0;  // whose paper it answers
  question_kind kind = question_kind::answer;
  std::string recording;  // the list's name
};

// The answers of the first `topics` topics (9 a topic, in topic order: three readings of the
// question, three answers, three answers of the next topic of the set, wrapping round, on this
// topic's paper).
std::vector<question_answer> question_set(int topics = k_question_topics);
// Training (true) or held out, by the title of the paper answered.
std::vector<bool> question_training(const std::vector<question_answer>& set);

// The read-the-question rule of the nonsense strategies: raised when (A > ta and tw >= T) or
// (A <= ta and tw >= ta + 0.2), with tw the answer's "title_word_hit" and ta its
// "title_answer_hit" (each 0 when absent), compared as the engine's floats.
bool reads_question(float answer_threshold, float title_threshold, float tw, float ta);

// The thresholds A and T at the equal-error point of the answers n with use[n] (readings of the
// question to raise, every other answer to pass): among the pairs of candidates (midway between
// neighbouring values of ta for A, of tw for T, and one beyond each end) the one whose share of
// readings missed and of other answers raised are closest, then with the fewer errors, then that
// raises less, then the greatest T (a T the answers leave free raises nothing on other papers);
// nullopt without answers of both kinds.
struct question_thresholds {
  float answer = 0.0f, title = 0.0f;
  int questions = 0, questions_found = 0, others = 0, others_flagged = 0;
};
std::optional<question_thresholds> fit_question_thresholds(const std::vector<question_answer>& set,
                                                           const std::vector<std::map<std::string, double>>& rej,
                                                           const std::vector<bool>& use);
question_thresholds question_rates(float answer_threshold, float title_threshold, const std::vector<question_answer>& set,
                                   const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use);

// The off-topic model of free answers (RBF C-SVC, cost 1, over the features named that vary over
// the rows): answers and readings of the question on-topic, off-topic answers off.
svc_model fit_topic_offtopic(const std::vector<std::string>& features, const std::vector<question_answer>& set,
                             const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use);

}  // namespace scorefit
