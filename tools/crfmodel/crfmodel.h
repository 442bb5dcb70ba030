#pragma once
// crfmodel: the trainer of the free-text features' two CRF taggers of package "en" (the
// part-of-speech model "crf_pos" and the sentence-boundary model "crf_sent_boundary"), in the
// model image engine/features/alg/crf.h reads.
//
// Material, all from Debian packages: festlex-poslex's lexicon (per word its tags and
// log P(word | tag)) and tag trigram counts tag the WordNet 3.0 glosses (wordnet-base) with a
// second-order hidden Markov tagger; the CRF learns those tags from the words alone. The
// boundary model learns from WordNet's example sentences joined without punctuation, each
// sentence's last word labelled ".", the words tagged by the trained part-of-speech model as the
// engine tags recognised words. Weights: L2-regularised conditional likelihood, minimised by
// liblbfgs's L-BFGS.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/features/alg/crf.h"

namespace crfmodel {

// ---- the reference tagger ----------------------------------------------------------------------

struct poslex {
  std::vector<std::string> tags;                              // the trigram table's tags
  std::map<std::string, std::vector<std::pair<int, double>>> words;  // word -> (tag, ln P(word | tag))
  std::vector<double> trigram;                                // counts, (a * V + b) * V + c
  int tag(const std::string& name) const;                     // -1 when unknown
};

// The lexicon text ("MNCL", then lines ("word" ((tag logp) ...) () )): entries of tags the
// trigram table lacks are dropped. false with *why for a text with no entry.
bool read_lexicon(const std::string& text, poslex* out, std::string* why);
// The tag trigram table: "NgramBin_2 3", the tag list, the context tag list, then big-endian
// float64 counts where -k makes the count before it a run of k. false with *why when the
// lists differ or hold over 64 tags, the counts do not fill V^3 exactly or a run has no count
// before it.
bool read_trigrams(const std::string& bytes, poslex* out, std::string* why);

// The tags of a sentence's tokens (words and punctuation) by second-order Viterbi: the lexicon's
// tags and emissions for a known word, open-class tags by the word's ending for others; the
// sentence starts after two "punc" tags.
std::vector<std::string> reference_tags(const poslex& lex, const std::vector<std::string>& tokens);

// ---- material ------------------------------------------------------------------------------------

// A gloss split into its definitions and its quoted examples, each tokenised into lower-case
// words (letters, inner apostrophes and hyphens, digits) and punctuation tokens.
struct gloss_parts {
  std::vector<std::vector<std::string>> definitions, examples;
};
gloss_parts split_gloss(const std::string& gloss);
// Those tokens of any text: runs of letters, digits, apostrophes and hyphens (lower case, outer
// apostrophes and hyphens dropped), and each other visible ASCII character on its own.
std::vector<std::string> tokenise(const std::string& text);
bool is_punctuation(const std::string& token);

// One training sequence: per token its columns, and its label.
struct sequence {
  alg::crf_tokens tokens;
  std::vector<std::string> labels;
};

// ---- training ---------------------------------------------------------------------------------------

struct train_options {
  std::vector<std::string> templates;
  int columns = 1;
  int min_count = 2;       // features seen fewer times are not kept
  double sigma2 = 10.0;    // the L2 prior's variance
  int max_iterations = 100;
  int threads = 2;
};
struct train_result {
  int iterations = 0;
  double objective = 0.0;
  int status = 0;  // liblbfgs's return code
};

// The model over data (labels in order of first appearance): false with *why when the templates
// do not parse or the data is empty.
bool train(const std::vector<sequence>& data, const train_options& options, alg::crf_model* out, train_result* result,
           std::string* why);
// The regularised negative log likelihood and its gradient at the model's weights (for a check
// of the trainer against differences).
double objective(const alg::crf_model& model, const std::vector<sequence>& data, double sigma2,
                 std::vector<double>* gradient);

// Share of tokens whose best label is the given one.
double tag_accuracy(const alg::crf_model& model, const std::vector<sequence>& data);
// F1 of the label "." where the boundary marginal is above threshold, as the engine reads it.
struct boundary_score {
  double precision = 0.0, recall = 0.0, f1 = 0.0;
};
boundary_score boundary_f1(const alg::crf_model& model, const std::vector<sequence>& data, double threshold);

// ---- the two models ------------------------------------------------------------------------------

std::vector<std::string> pos_templates();
std::vector<std::string> boundary_templates();
// Joins runs of 2 to 5 sentences (by the generator) into boundary sequences: columns word and tag
// (tags by the part-of-speech model), label "." at each sentence's last word, "O" elsewhere.
std::vector<sequence> boundary_sequences(const std::vector<std::vector<std::string>>& sentences,
                                         const alg::crf_model& pos, std::mt19937* rng);

}  // namespace crfmodel
