/*
 * Turns a fixed table of topics into labelled pairs of recording and paper, marks which of them
 * train, and fits two checks from their features. The answer list, the feature maps `rej` and the
 * flags `use` run in parallel: index n is the same answer in all three, so callers must build them
 * in the same order. The threshold search and the reported rates both count through
 * question_rates, which applies reads_question, so a pair is chosen by the very numbers that are
 * returned. The classifier fit takes the same three lists but groups the kinds differently: a
 * reading of the question is what the thresholds must raise, yet it counts as on-topic there.
 */
#include "tools/scorefit/question_set.h"

#include <algorithm>
#include <cmath>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/rule_fit.h"

namespace scorefit {

// The order matters: each topic borrows its off-topic answers from the entry after it, so moving
// an entry changes those pairs. `name` is the prefix of the recording names, and `title` is what
// the training split goes by.
const question_topic k_question_topic_list[k_question_topics] = {
    {"pets", "My pet", "pet|dog|cat", "Do you have a pet? Tell me about it.",
     {"I have a small dog called Max. He likes to run in the park.", "My cat is white and very soft. She sleeps on my bed."}},
    {"school", "My school", "school|teacher|class", "What is your school like?",
     {"My school is big and has a nice library. The teachers are kind.",
      "There are many trees around my school. We play football after class."}},
    {"weekend", "Last weekend", "weekend|visit|friends", "What did you do last weekend?",
     {"Last weekend I visited my grandparents. We cooked dinner together.",
      "On Saturday I went to the cinema with my friends. It was fun."}},
    {"food", "My favourite food", "food|eat|like", "What is your favourite food and why?",
     {"My favourite food is noodles. My mother makes them very well.", "I love apples because they are sweet and healthy."}},
    {"hobby", "My hobby", "hobby|play|enjoy", "What do you like to do in your free time?",
     {"I like drawing pictures of animals. I draw every evening.", "Playing the piano is my hobby. I practise after school."}},
    {"family", "My family", "family|mother|father", "How many people are there in your family?",
     {"There are four people in my family. My father is a doctor.",
      "I live with my parents and my little sister. We are very happy."}},
    {"weather", "The weather", "weather|rain|sunny", "What is the weather like in your city?",
     {"It is often sunny and warm in my city. Summer is very hot.", "In winter it snows a lot and the days are short."}},
    {"sports", "My favourite sport", "sport|football|swim", "Which sport do you like best?",
     {"I like swimming best. I swim twice a week.", "Football is my favourite sport. I play it with my friends."}},
    {"holiday", "My holiday", "holiday|travel|sea", "Where did you go for your last holiday?",
     {"Last summer I went to the beach with my family. The sea was blue.",
      "We travelled to the mountains and climbed a high hill."}},
    {"friend", "My best friend", "friend|play|together", "Who is your best friend?",
     {"My best friend is Tom. He is tall and funny.", "My best friend lives next to me. We walk to school together."}},
};

// The key words keep their "|" separators and follow the title after "||", so "My pet" gives "1.
// My pet||pet|dog|cat". Both references are written without a check, so each must be a valid
// string.
std::string question_paper_text(const question_topic& t) {
  return std::string("[topic]1. ") + t.title + "||" + t.keywords + "\n1.1. " + t.references[0] + "\n1.2. " +
         t.references[1] + "\n[question]" + t.question + "\n";
}

std::vector<question_answer> question_set(int topics) {
  std::vector<question_answer> out;
  // A count outside the table is cut to its range: a negative one gives an empty set, a large one
  // the full set.
  const int n = std::clamp(topics, 0, k_question_topics);
  for (int t = 0; t < n; ++t) {
    const std::string name = k_question_topic_list[t].name;
    // The next topic of the whole set: the short forms' off-topic answers are the full set's.
    const int next = (t + 1) % k_question_topics;
    // With topics = 2, "school" still takes its off-topic answers from "weekend", though that
    // topic gets no paper of its own. The last topic, "friend", wraps round to "pets".
    const std::string other = k_question_topic_list[next].name;
    for (int k = 0; k < 3; ++k) out.push_back({t, t, question_kind::question, name + "_q" + std::to_string(k)});
    for (int k = 0; k < 3; ++k) out.push_back({t, t, question_kind::answer, name + "_a" + std::to_string(k)});
    // These are the recordings the next topic uses as its own answers. Only `paper` and `kind`
    // tell the two uses apart, so a recording name is no unique key.
    for (int k = 0; k < 3; ++k) out.push_back({next, t, question_kind::offtopic, other + "_a" + std::to_string(k)});
  }
  return out;
}

std::vector<bool> question_training(const std::vector<question_answer>& set) {
  std::vector<std::string> titles;
  // One title per answer, repeats included, keeps the result index for index with `set`. The nine
  // answers of a paper share a title and so fall on one side.
  for (const question_answer& a : set) titles.push_back(k_question_topic_list[a.paper].title);
  return training_split(titles, k_set_seed);
}

bool reads_question(float answer_threshold, float title_threshold, float tw, float ta) {
  return (answer_threshold > ta && tw >= title_threshold) || (answer_threshold <= ta && tw >= ta + 0.2f);
}

namespace {

float feature(const std::map<std::string, double>& rej, const char* name) {
  // A missing feature reads as 0, the same as a measured 0. The narrowing to float makes the
  // comparisons here run at the precision of the thresholds.
  const auto it = rej.find(name);
  return it == rej.end() ? 0.0f : static_cast<float>(it->second);
}


}  // namespace

question_thresholds question_rates(float answer_threshold, float title_threshold, const std::vector<question_answer>& set,
                                   const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use) {
  question_thresholds r;
  r.answer = answer_threshold;
  r.title = title_threshold;
  // Stops at the shortest of the three lists, so answers without features or without a flag are
  // left out of the counts.
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    if (!use[n]) continue;
    const bool raised =
        reads_question(answer_threshold, title_threshold, feature(rej[n], "title_word_hit"), feature(rej[n], "title_answer_hit"));
    if (set[n].kind == question_kind::question) {
      ++r.questions;
      r.questions_found += raised;
    } else {
      ++r.others;
      // Answers to the question and off-topic answers are pooled: raising either is the same kind
      // of error.
      r.others_flagged += raised;
    }
  }
  return r;
}

std::optional<question_thresholds> fit_question_thresholds(const std::vector<question_answer>& set,
                                                           const std::vector<std::map<std::string, double>>& rej,
                                                           const std::vector<bool>& use) {
  std::vector<float> tw, ta;
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n) {
    if (!use[n]) continue;
    tw.push_back(feature(rej[n], "title_word_hit"));
    ta.push_back(feature(rej[n], "title_answer_hit"));
  }
  // T's candidates from the greatest down: where the training answers leave it free (no training
  // paper's answers hit the question below A) the pair that raises least on other papers is kept,
  // not a T below every value that would raise every answer of such a paper.
  std::vector<float> title_cuts = threshold_cuts(tw, 0.05f);
  // The order of candidates decides ties, so this reversal is part of the result and not a matter
  // of style.
  std::reverse(title_cuts.begin(), title_cuts.end());
  // Readings are the rows to flag and all others the rows to pass. If ta is 0.1 on one paper and
  // 0.5 on another, an A of 0.3 sends the first paper to the T test and the second to the ta + 0.2
  // test, so one pair serves both.
  const auto pair = equal_error_pair(threshold_cuts(ta, 0.05f), title_cuts, [&](float a, float t) {
    const question_thresholds r = question_rates(a, t, set, rej, use);
    return rule_counts{r.questions, r.questions_found, r.others, r.others_flagged};
  });
  if (!pair) return std::nullopt;
  return question_rates(pair->first, pair->second, set, rej, use);
}

svc_model fit_topic_offtopic(const std::vector<std::string>& features, const std::vector<question_answer>& set,
                             const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use) {
  std::vector<std::size_t> rows;
  for (std::size_t n = 0; n < set.size() && n < rej.size() && n < use.size(); ++n)
    if (use[n]) rows.push_back(n);
  std::vector<std::string> names;
  for (const std::string& f : features) {
    bool moves = false;
    // rows[0] is read only inside the loop over rows, so an empty selection never indexes it. A
    // feature absent from every row reads 0 throughout and is dropped as constant.
    for (std::size_t n : rows) moves = moves || feature(rej[n], f.c_str()) != feature(rej[rows[0]], f.c_str());
    if (moves) names.push_back(f);
  }
  std::vector<std::vector<double>> x;
  std::vector<bool> on;
  for (std::size_t n : rows) {
    std::vector<double> r;
    // Columns follow `names`, the reduced list, which is also handed to fit_svc; the two must stay
    // in step.
    for (const std::string& f : names) r.push_back(feature(rej[n], f.c_str()));
    x.push_back(std::move(r));
    on.push_back(set[n].kind != question_kind::offtopic);
  }
  return fit_svc(names, x, on, k_kernel_rbf, 1.0);
}

}  // namespace scorefit
