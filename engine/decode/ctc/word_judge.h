#pragma once
// A word said alone, judged three ways over the whole answer's letter posteriors: as the paper
// word, as the paper word with a learner's phone change (accent_rules.h), or as another word. Each
// hypothesis is the forced path of its letters over every frame of the answer (silence around
// it blanks and delimiters), so the hypotheses compare as log-likelihoods of the same frames:
//   paper    the paper word's path;
//   accent   the best variant's path less its rules' cost;
//   rival    the best other word's path (the words the network heard, the dictionary words of
//            the free search, the paper word's dictionary neighbours one letter away), less
//            extra_word_cost for each word past the first (the item is one word).
// A rival that spells the paper word or one of its variants is no rival: a learner's change that
// makes another dictionary word ("think" said "sink") stays an accent. The verdict:
//   other    a rival beats the better of paper and accent by more than other_margin;
//   accent   else, the accent beats the paper;
//   as_read  else.
// A paper word of one letter is not judged (a letter is said by its name: "h" heard "age").
// An answer the paper word does not fit (fewer frames than its letters need) is other when a
// rival fits, else as_read with no evidence (`judged` false): the caller keeps its own verdict.
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/decode/ctc/accent_rules.h"
#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

enum class word_verdict { as_read, accent, other };
const char* verdict_name(word_verdict v);

// Lower-case dictionary words (fold_key) the rivals are taken from.
using word_lexicon = std::unordered_set<std::string>;

struct judge_options {
  // Set on the fitting voices (docs/models.md, "Single words judged three ways").
  double other_margin = 0.0;     // nats a rival must win by
  double extra_word_cost = 4.0;  // nats a rival pays for each word past its first
};

struct word_judgement {
  bool judged = false;  // the paper word or a rival fitted the frames
  word_verdict verdict = word_verdict::as_read;
  double paper = 0.0;   // the paper word's path (natural log; -inf when it does not fit)
  double accent = 0.0;  // the best variant's path less its cost (-inf without one)
  std::string accent_text, accent_rules;
  double rival = 0.0;   // the best rival's path less its extra words' cost (-inf without one)
  std::string rival_text;  // lower case, words joined by " "
  double margin = 0.0;  // max(paper, accent) - rival (finite only when both are)
};

// The paper word's dictionary neighbours: the lexicon's words one letter replaced, put in or
// left out (letters a-z and "'"), the paper word itself left out.
std::vector<std::string> one_letter_neighbours(const std::string& word, const word_lexicon& lexicon);

// The rivals to hold against the paper word: the heard words together when each is in the
// lexicon (and each such heard word alone), the free search's hypotheses (texts of lexicon words,
// words joined by " "), the neighbours; lower case, each once, in that order.
std::vector<std::string> word_rivals(const std::string& paper, const std::vector<std::string>& heard,
                                     const std::vector<std::string>& searched, const word_lexicon& lexicon);

// The forced path of the words of text (split at spaces) over every frame; -inf when a word does
// not spell or the words do not fit the frames.
double hypothesis_score(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                        const std::string& text);

word_judgement judge_word(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                          const std::string& paper, const std::vector<accent_variant>& variants,
                          const std::vector<std::string>& rivals, const judge_options& options = {});

}  // namespace ctc
