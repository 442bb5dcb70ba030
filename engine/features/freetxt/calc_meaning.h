#pragma once
// The meaning calculators of the free-text features: how close in meaning the recognised answer
// is to the paper's reference answers and to its question, by the cosine of their vectors from
// the sentence-meaning model (meaning_model.h; the record's meaning_source names it). The heard
// text is the one-best words other than "<s>" and "</s>", in order, with no filter (the model
// reads whole sentences, stop words and word forms included); a reference answer is its words in
// order, the question the paper's question words.
//
// Without the model (none named, not fetched, or refused) the similarities report k_no_meaning,
// below every cosine, and the gap 0: the score rows then take the answer as they do without
// meaning features, and the off-topic check refuses nothing. A text with no words has the vector
// of an empty sentence, as the model gives it.
#include <string>
#include <vector>

#include "engine/features/freetxt/freetxt_base.h"

namespace eftr {

class meaning_model;

inline constexpr float k_no_meaning = -2.0f;

class freetxt_meaning_base : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;

  // The model of the record's source, or null.
  const meaning_model* model() const;
  // The best cosine of the heard text with a reference answer (0 without answers), and its
  // cosine with the question (0 without question words); false without the model.
  bool answer_similarity(float* out) const;
  bool question_similarity(float* out) const;

};

// The best cosine of the heard answer with a reference answer.
class freetxt_onebest_meaning_answer : public freetxt_meaning_base {
 public:
  using freetxt_meaning_base::freetxt_meaning_base;
  float compute() override;
};

// The cosine of the heard answer with the question.
class freetxt_onebest_meaning_question : public freetxt_meaning_base {
 public:
  using freetxt_meaning_base::freetxt_meaning_base;
  float compute() override;
};

// How far the answer is from answering: 1 - (a - max(0, q - a)) with a the answer similarity and
// q the question similarity, so an answer that says what a reference answer says is near 0, and
// another question's answer, an answer with no content and the question read back (closer to
// the question than to any answer) are far. The off-topic check of free answers reads it.
class freetxt_onebest_meaning_gap : public freetxt_meaning_base {
 public:
  using freetxt_meaning_base::freetxt_meaning_base;
  float compute() override;
};

// How much of what the paper's points say the heard answer covers (point_cover.h): the value is
// the weighted share of the best reference answer's points covered, 0 to 1 (-1 without the model
// or without points); the list gets the share and after it each of those points' cover (0 to 1,
// in the paper's order), all under the calculator's name, which the score reads and the result
// carries.
class freetxt_onebest_meaning_points : public freetxt_meaning_base {
 public:
  using freetxt_meaning_base::freetxt_meaning_base;
  float compute() override;
  int output(score_list* list) override;

 private:
  std::vector<float> covers_;
};

// The words joined by single blanks ("<s>" and "</s>" left out).
std::string heard_text(const std::vector<onebest_rec>& words);
std::string words_text(const word_list& words);

}  // namespace eftr
