#pragma once
// The score of a free answer (a question, a retelling, a topic talk) when the sentence-meaning
// features are on its recognised paper and the speech network heard it: what it says decides the
// accuracy, how it was said the fluency, and the total is the accuracy weighed a little by the
// delivery, so that a fluent answer that says nothing of the topic scores nothing.
//
//   answer-ness m = 1 - meaning_gap (the calculator's: near 1 for what a reference answer says,
//   low for another question's answer, an empty answer or the question read back)
//   accuracy  = 5 x (share_meaning x ramp(m) + share_keyword x keyword_hit + the rest x
//               word_hit123), ramp(m) the line from 0 at meaning_low to 1 at meaning_high,
//               clamped; keyword_hit the share of the paper's key words heard (in any of their
//               forms), word_hit123 the share of a reference answer's words said
//   fluency   = 5 x (share_rate x ramp of the speaking rate from rate_low to rate_high words a
//               minute + share_pause x (1 - pause_cost x long pauses, at least 0) + the rest x the
//               share of words heard with confidence); the rate is "speeking_speed", the words
//               over their own frames (the network's spans, first letter to last, pauses left
//               out), which runs near twice a speaking rate over the answer's time: fluent voices
//               at 140-165 words a minute read 186 at their answers' 10th percentile, 278 at the
//               median, so the ramp is full there and nothing at half of it
//   total     = accuracy x (1 - share_delivery + share_delivery x fluency / 5)
// Where the paper's points reach the features ("meaning_points", the weighted share of the points
// covered, engine/features/freetxt/point_cover.h), the accuracy is what they cover instead of the
// answer-ness ramp:
//   accuracy  = 5 x (share_points x the points' share x gate + the rest x word_hit123)
// so that half an answer scores about half, and the question read back, which covers nothing,
// scores next to nothing; gate = ramp(m) from meaning_low to meaning_low + gate_width (1 without a
// width) lets an answer the off-topic check nearly refuses cover less. The gate's width was fitted
// with the points' ramp (docs/models.md, "Free answers scored by the points they cover"); the
// references' words keep a twentieth (the fit gave them none, but then a one-point paper's near
// miss, "a small cat" for "a small brown dog", scores as the answer itself).
// Each on 0 to 5. The constants were fitted on held-in answers in the speakers' own words
// (docs/models.md, "Free answers judged by what they mean"); the key words' share was fitted to
// 0 there (every part they took lowered every figure of the fitting part), so they count through
// the references' words alone until a fit gives them more.
namespace scorecalc {

struct free_answer_rule {
  float meaning_low = 0.214f, meaning_high = 0.556f, share_meaning = 0.85f, share_keyword = 0.0f;
  float rate_low = 93.0f, rate_high = 186.0f, share_rate = 0.4f, share_pause = 0.3f, pause_cost = 0.15f;
  float share_delivery = 0.15f;
  float share_points = 0.95f, gate_width = 0.15f;

  float accuracy(float meaning_gap, float word_hit, float keyword_hit) const;
  float accuracy_by_points(float point_share, float word_hit, float meaning_gap = 0.0f) const;
  float fluency(float words_a_minute, float long_pauses, float good_word_ratio) const;
  float total(float accuracy, float fluency) const;
};

// The shipped constants.
const free_answer_rule& shipped_free_answer_rule();

}  // namespace scorecalc
