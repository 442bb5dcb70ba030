#pragma once
// How much of what the question asks a free answer says: the points each reference answer makes
// (the paper's points, or a reference's sentences where the paper gives one point), each covered
// as far as the closest clause of the heard answer comes to it in meaning, and the answer's share
// the weighted share of its best reference's points covered.
//
// What the answer shares with the question counts for nothing, in two ways:
// - its words: a run of at least k_echo_run words that the question has in the same order is
//   taken out of the answer (and out of each point, so that "I want to be a doctor in the future"
//   is still a whole answer to "What do you want to be in the future?"); an answer that only
//   reads the question back, whole or in part, keeps nothing and covers nothing;
// - its meaning: a clause's similarity to a point loses what its similarity to the question
//   exceeds it by (a question read back and misheard is nearer the question than any point).
//
// Clauses: the heard words carry no punctuation, so the answer (its runs between what the question
// shares) is cut before the words that open a clause ("and", "because", "but", "so", ...); each
// piece, each two neighbouring pieces and each whole run is a clause. A point is covered on a
// ramp of its best clause's similarity, from nothing at `low` to whole at `high`; a point weighs
// its words. The constants were fitted on the team's free-answer sets (docs/models.md, "Free
// answers scored by the points they cover").
#include <functional>
#include <string>
#include <vector>

namespace eftr {

using point_words = std::vector<std::string>;

struct point_cover_rule {
  float low = 0.0f, high = 0.35f;
};

// The shipped constants.
const point_cover_rule& shipped_point_cover_rule();

// The vector of a text (its words joined by single blanks): false when it cannot be had.
using point_embedder = std::function<bool(const std::string& text, std::vector<float>* out)>;

struct point_cover {
  bool valid = false;        // false without points or when a vector could not be had
  float share = 0.0f;        // the weighted share of the best reference's points covered, 0 to 1
  int answer = -1;           // which reference answer that is
  std::vector<float> points;  // each of its points' cover, 0 to 1, in the paper's order
};

inline constexpr std::size_t k_echo_run = 3;

// How the clauses meet the points (each on in the shipped form; the bench weighs them):
// - contrast: a clause also loses what its similarity to another point of the same answer exceeds
//   it by, so that half an answer does not cover the half it leaves out by being near it;
// - assign: each point is covered by its own part of the answer: of the clauses, one a point and
//   no two sharing more than a word (at their seam), those that make the most of the points (each
//   point's words times its similarity, taken as whole at `enough`); a point no clause is left
//   for covers nothing;
// - windows: besides the pieces between the words that open a clause, windows of four and of six
//   words (every second word on, and the last ones) are clauses, so that one clause may make two
//   points;
// - short_echo: a run of fewer than k_echo_run words left beside what the question shares is
//   taken out too (the rest of a question read back, a word heard otherwise: "favorite subject");
// - question_drops: a clause nearer the question than a point covers none of it.
struct point_options {
  bool contrast = true, assign = true, windows = true, short_echo = true, question_drops = true;
  float enough = 0.35f;  // the shipped ramp's top
};

// The words of `words` left when every run of at least k_echo_run of them that `question` holds
// in the same order is taken out; the runs left, in order.
std::vector<point_words> without_question(const point_words& words, const point_words& question,
                                          bool short_echo = false);

// The points of a reference answer of a paper that gives one point: its sentences, or the clauses
// of its one sentence (cut before the words that open a clause, each of at least three words).
std::vector<point_words> reference_points(const std::vector<point_words>& sentences);

// The clauses of the heard words (without what they share with the question), at most `most`.
std::vector<std::string> answer_clauses(const point_words& heard, const point_words& question, std::size_t most = 24,
                                       const point_options& options = point_options{});

// Each point's best clause similarity (less what the clause's similarity to the question exceeds
// it by; -1 without clauses) and its weight (its words), by reference answer and point.
struct point_similarity {
  bool valid = false;
  std::vector<std::vector<float>> best, weight;
};
point_similarity point_similarities(const point_words& heard, const std::vector<std::vector<point_words>>& answers,
                                    const point_words& question, const point_embedder& embed,
                                    const point_options& options = point_options{});
// The cover those similarities give under a rule.
point_cover cover_of(const point_similarity& s, const point_cover_rule& rule = shipped_point_cover_rule());

// The cover of `answers` (each reference answer's points, each point its words in order) by the
// heard words; question is the question's words (lower case, no punctuation).
point_cover cover_points(const point_words& heard, const std::vector<std::vector<point_words>>& answers,
                         const point_words& question, const point_embedder& embed,
                         const point_cover_rule& rule = shipped_point_cover_rule());

}  // namespace eftr
