#pragma once
// The free answer heard by the pretrained speech network: the recording's letter posteriors
// (w2v::model::forward) searched by the CTC prefix beam search (ctc::beam_search) over the words
// of the item's private dictionary, weighed by the item's final forward language model (the
// general model merged with the paper's own), and handed back in the forms the Trellis
// recognition gives the tree maker: one-best words in the decoder's 10 ms frames with each word's
// posterior as its confidence, and one confusion bin a word (the word first, then the other words
// the n-best put in its place, and the share of hypotheses with no word there as the deletion
// entry).
#include <deque>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/trellis_dec/cn_builder.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/trellis/trvd_types.h"

class eva_data_mgr_i;
namespace sres {
class trvd_dict_res_i;
class trvd_lm_res_i;
}  // namespace sres

namespace decinvoke {

class network_stream;

// The language model of the beam over a decoder model, by the dictionary's word names: the
// trigram, else the bigram, else the unigram the model answers (a sentence start as "<s>", the
// end as "</s>"); -99 for a word it does not know.
class trvd_beam_lm : public ctc::beam_lm {
 public:
  trvd_beam_lm(sres::trvd_lm_res_i* lm, const ctc::beam_vocabulary& words) : lm_(lm), words_(words) {}
  double log10_prob(int w1, int w2, int word) const override;

 private:
  sres::trvd_lm_res_i* lm_;
  const ctc::beam_vocabulary& words_;
};

// What the network heard, in the Trellis recognition's forms. The bins point into cells.
struct trvd_neural_result {
  std::vector<trvd_word_result> words;
  std::deque<trvd_cn_entry> cells;
  std::vector<trvd_cn_bin> bins;
};

// The recognition of samples (16 kHz) by net over dict's words and lm, the network's posteriors
// from stream when given (the pass run while the audio came, network_stream.h), else one whole
// pass. 0 and *out; otherwise a code and *error (a failed network pass, a search past its bounds,
// a dictionary without a spellable word), *out emptied.
int trvd_neural_recognise(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                          sres::trvd_dict_res_i* dict, sres::trvd_lm_res_i* lm, const ctc::beam_options& options,
                          trvd_neural_result* out, std::string* error, network_stream* stream = nullptr);

// The search's result in the Trellis recognition's forms (posteriors frames of 20 ms become
// two decoder frames each); dict gives the words' numbers.
void trvd_neural_forms(const ctc::beam_result& r, const ctc::beam_vocabulary& words, sres::trvd_dict_res_i* dict,
                       trvd_neural_result* out);

}  // namespace decinvoke
