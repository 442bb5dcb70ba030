/*
 * Measures closeness in meaning by turning the heard words, the reference answers and the question
 * into texts, having the model encode them and comparing the vectors by cosine. The base class
 * holds the two similarities, and the calculators turn them, or their failure, into a value. The
 * points calculator instead passes the words to cover_points and keeps the individual covers in
 * covers_ between compute() and output().
 */
#include "engine/features/freetxt/calc_meaning.h"

#include <algorithm>

#include "engine/features/freetxt/meaning_model.h"
#include "engine/features/freetxt/point_cover.h"
#include "engine/nn/sbert/sbert_model.h"

namespace eftr {

std::string words_text(const word_list& words) {
  std::string text;
  for (const std::string& w : words) {
    if (w.empty() || w == "<s>" || w == "</s>") continue;
    // The blank goes in front of each word but the first kept one, so skipped markers leave no
    // double or trailing blanks.
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

std::string heard_text(const std::vector<onebest_rec>& words) {
  word_list w;
  w.reserve(words.size());
  for (const onebest_rec& r : words) w.push_back(r.content);
  return words_text(w);
}

const meaning_model* freetxt_meaning_base::model() const {
  const freetxt_input* in = input();
  // A non-null model therefore implies an input record, which is why the callers use input() after
  // testing only the model.
  if (!in || in->meaning_source.empty()) return nullptr;
  return meaning_model::get(in->meaning_source, nullptr);
}


bool freetxt_meaning_base::answer_similarity(float* out) const {
  const meaning_model* m = model();
  if (!m) return false;
  std::vector<float> heard, ref;
  if (!m->vector_of(heard_text(input()->onebest_words), &heard)) return false;
  double best = 0.0;
  bool any = false;
  for (const word_list& a : input()->answers) {
    const std::string text = words_text(a);
    // An answer without text or without a vector is passed over and does not fail the whole
    // comparison.
    if (text.empty() || !m->vector_of(text, &ref)) continue;
    const double c = sbert::cosine(heard, ref);
    // The first cosine replaces the starting 0, since cosines can be negative: -0.2 and -0.1 give
    // -0.1, not 0.
    best = any ? std::max(best, c) : c;
    any = true;
  }
  *out = static_cast<float>(best);
  return true;
}

bool freetxt_meaning_base::question_similarity(float* out) const {
  const meaning_model* m = model();
  if (!m) return false;
  const std::string question = words_text(input()->title_words);
  *out = 0.0f;
  // Without question words the similarity is 0 and counts as a success, and nothing is encoded.
  if (question.empty()) return true;
  std::vector<float> heard, q;
  if (!m->vector_of(heard_text(input()->onebest_words), &heard) || !m->vector_of(question, &q)) return false;
  *out = static_cast<float>(sbert::cosine(heard, q));
  return true;
}

float freetxt_onebest_meaning_answer::compute() {
  float a = 0.0f;
  return answer_similarity(&a) ? a : k_no_meaning;
}

float freetxt_onebest_meaning_question::compute() {
  float q = 0.0f;
  return question_similarity(&q) ? q : k_no_meaning;
}

float freetxt_onebest_meaning_gap::compute() {
  float a = 0.0f, q = 0.0f;
  if (!answer_similarity(&a) || !question_similarity(&q)) return 0.0f;
  // With a = 0.8 and q = 0.5 the gap is 0.2. With a = 0.4 and q = 0.9 the extra 0.5 is taken off
  // as well, giving 1 - (0.4 - 0.5) = 1.1.
  return 1.0f - (a - std::max(0.0f, q - a));
}

float freetxt_onebest_meaning_points::compute() {
  // Cleared before any early return, so that output() cannot list the covers of an earlier answer.
  covers_.clear();
  const meaning_model* m = model();
  if (!m || input()->answer_points.empty()) return -1.0f;
  word_list heard;
  for (const onebest_rec& r : input()->onebest_words) heard.push_back(r.content);
  const point_cover c = cover_points(heard, input()->answer_points, input()->title_words,
                                     [m](const std::string& text, std::vector<float>* v) { return m->vector_of(text, v); });
  if (!c.valid) return -1.0f;
  covers_ = c.points;
  return c.share;
}

int freetxt_onebest_meaning_points::output(score_list* list) {
  // Copied before the base call, so the rows come from the compute() that ran earlier, whatever
  // that call does to covers_. The base call goes first to put the share ahead of the covers.
  const std::vector<float> covers = covers_;
  const int rc = calculator_base::output(list);
  if (list)
    for (float c : covers) list->push_back({name(), score_struct{c, true}});
  return rc;
}

}  // namespace eftr
