#pragma once
// The recognition of a free answer over the speech network's letter posteriors: a CTC prefix
// beam search whose words come from a dictionary (a letter tree of its spellable words) and are
// weighed by a word language model as each word ends. It gives the best hypotheses (words with
// their frames), each word's posterior over them (the n-best's weights where the same word
// stands in the same place) and the confusion slots of the best hypothesis.
//
// The search keeps at most `beam` prefixes a frame and tries only the tokens of a frame within
// `token_floor` of that frame's best; a prefix is one node of a prefix store that only the
// surviving prefixes join, so the store grows by at most `beam` nodes a frame and the whole
// search is refused past `max_nodes` (a clear error, nothing half written).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/framework/cfg_keys.h"
#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

// A word language model as the beam asks it: log10 P(word | w1 w2), words by their index in the
// vocabulary the beam was given, k_sentence_start for a context word before the first word
// (w1 and w2 both for the first word), k_sentence_end as the word closing the answer.
class beam_lm {
 public:
  static constexpr int k_sentence_start = -1;
  static constexpr int k_sentence_end = -2;
  virtual ~beam_lm() = default;
  virtual double log10_prob(int w1, int w2, int word) const = 0;
};

// The words the search may recognise, spelt in the network's letters. A word the letters cannot
// spell (a digit, a sign, another script) is left out; `spelt` tells how many are in.
class beam_vocabulary {
 public:
  // words: the dictionary's words in its order (index = the index the language model reads);
  // a word is spelt upper-cased, an apostrophe kept where the letters have one.
  beam_vocabulary(const std::vector<std::string>& words, const w2v::letter_set& letters);

  int size() const { return static_cast<int>(words_.size()); }
  int spelt() const { return spelt_; }
  const std::string& word(int i) const { return words_[static_cast<std::size_t>(i)]; }

  // A word's letters (empty when it is not spelt).
  std::vector<int> letters_of(int word) const;
  // The letter tree: node 0 is the root; child(node, token) is -1 where no word goes on.
  int child(int node, int token) const;
  // The word ending at node, -1 when none ends there (the first of equal spellings).
  int word_at(int node) const { return nodes_[static_cast<std::size_t>(node)].word; }

 private:
  struct node {
    int word = -1;
    int first_child = -1;  // into edges_, sorted by token; -1 for none
    int children = 0;
  };
  struct edge {
    int token;
    int target;
  };
  std::vector<std::string> words_;
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  std::vector<int> letters_;      // the spelt words' letters, each ended by -1
  std::vector<int> spelling_at_;  // word -> its first letter in letters_, -1 unspelt
  int spelt_ = 0;
};

struct beam_options {
  int beam = 16;              // prefixes kept a frame (at least 1)
  int nbest = 8;              // hypotheses returned (at most beam)
  double token_floor = 10.0;  // a frame's tokens more than this below its best (natural log) are not tried
  // The weight and bonus were set on the real-speech set's fitting part (24 prompts' clean takes
  // as topic answers, docs/models.md): 0.8 and 1.0 gave 2.6 % word errors against the paper's own
  // answer and 6.4 % against another prompt's paper (0.5/1.0 and 0.3/0.5: 4.5 and 7.7 %; 0.8/2.0:
  // 3.8 and 7.7 %; 2.5/2.0 on ten prompts 18.3 and 26.7 %).
  double lm_weight = 0.8;     // times the natural log of the word's probability
  double word_bonus = 1.0;    // natural-log bonus a word
  // A word ending where the network heard no word delimiter, the next word's first letter right
  // after its last (natural log, besides the word's language model; infinity: words end only on
  // a delimiter). Set on the fitting part (docs/models.md): 4 kept the right answers' word errors
  // (3.1 %) and took the other prompts' from 9.2 to 9.0 %; 2 and 3 cost the right answers 3.5 %.
  double join_cost = 4.0;
  double unknown_log10 = -7.0;  // a word the model does not know (its answer at or below -98)
  double posterior_scale = 0.5;  // the hypotheses' scores are scaled by this before their weights
  std::int64_t max_nodes = 8'000'000;  // bound of the prefix store (about 40 bytes a node)

  // The keys of a category's section for the search, each optional with the value above
  // (ctc_option_keys.cpp).
  void register_keys(cfg_keys k);
};

struct beam_word {
  int word = -1;        // index in the vocabulary
  int first_frame = 0;  // frame of its first letter (the best hypothesis's words: their forced
  int last_frame = 0;   // alignment; the others' 0) and of its last letter
  double posterior = 0; // in [0, 1]: the weight of the hypotheses holding this word in its place
};

struct beam_hypothesis {
  std::vector<beam_word> words;
  double score = 0;     // acoustic + weighted language model + bonuses (natural log)
  double acoustic = 0;  // the CTC log-likelihood of the letters
  double weight = 0;    // its share among the returned hypotheses
};

// One alternative of a confusion slot: a word (-1: no word in this place) and its posterior.
struct beam_alternative {
  int word = -1;
  double posterior = 0;
  int first_frame = 0;
  int last_frame = 0;
};
using beam_slot = std::vector<beam_alternative>;  // the best hypothesis's word first

struct beam_result {
  std::vector<beam_hypothesis> nbest;  // best first; nbest[0] carries the words' posteriors
  std::vector<beam_slot> slots;        // one a word of nbest[0]
};

enum beam_code { beam_ok = 0, beam_bad_input = 6, beam_too_large = 7 };

// Searches posteriors. 0 and *out; beam_bad_input with *error for posteriors whose token count
// differs from the letters', values that do not fill frames x tokens, a NaN or a value above 0,
// letters without a valid blank or word delimiter; beam_too_large past max_nodes. No frames, or
// frames that spell no word, give an empty best hypothesis. lm may be null (every word weighs
// the same).
int beam_search(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters, const beam_vocabulary& vocabulary,
                const beam_lm* lm, const beam_options& options, beam_result* out, std::string* error);

}  // namespace ctc
