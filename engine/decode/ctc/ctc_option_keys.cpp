// The keys a category sets the free search and the evidence rules by: each field of the options
// record once, with its meaning and its rule; a key left out keeps the record's own value.
#include <limits>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/ctc/ctc_evidence.h"

namespace ctc {

namespace {
// An int's largest value is held exactly by a double (2147483647 for a 32-bit int), so the upper
// bound isn't rounded.
constexpr double k_int_max = std::numeric_limits<int>::max();
}  // namespace

// Each call pairs the address of this object's field with the default from a fresh record, so a
// value already set in this object isn't taken as the default.
void beam_options::register_keys(cfg_keys k) {
  const beam_options d;
  k.add_optional("beam", &beam, d.beam, "the prefixes kept a frame").within(1, k_int_max).whole();
  k.add_optional("nbest", &nbest, d.nbest, "the hypotheses returned (at most beam)").within(1, k_int_max).whole();
  k.add_optional("token_floor", &token_floor, d.token_floor,
                 "a frame's tokens more than this below its best are not tried (natural log)")
      .at_least(0);
  k.add_optional("lm_weight", &lm_weight, d.lm_weight, "times the natural log of a word's language-model probability")
      .at_least(0);
  // Either sign is accepted: a negative value makes each word cost something. As a natural log,
  // 0.7 is about a factor of 2.
  k.add_optional("word_bonus", &word_bonus, d.word_bonus, "the natural-log bonus a word").within(-100, 100);
  k.add_optional("join_cost", &join_cost, d.join_cost, "a word ending where the network heard no word delimiter (natural log)")
      .at_least(0);
  // Base 10, unlike the natural-log keys above: -3 is one in a thousand, about -6.9 in natural
  // log. The upper bound 0 is probability 1.
  k.add_optional("unknown_log10", &unknown_log10, d.unknown_log10,
                 "the log10 probability of a word the language model does not know")
      .within(-1000, 0);
  k.add_optional("posterior_scale", &posterior_scale, d.posterior_scale,
                 "the hypotheses' scores are scaled by this before their weights")
      .at_least(0);
  k.add_optional("max_nodes", &max_nodes, d.max_nodes, "the bound of the prefix store (about 40 bytes a node)")
      .at_least(1)
      .whole();
}

// The keys are flat although two of the fields sit in the nested bounds record. That record's
// band_half gets no key here.
void evidence_options::register_keys(cfg_keys k) {
  const evidence_options d;
  k.add_optional("near_spelling", &near_spelling, d.near_spelling,
                 "a heard word a letter longer or shorter than the paper's counts as matched");
  k.add_optional("near_min_letters", &near_min_letters, d.near_min_letters,
                 "... when both words have at least this many letters")
      .at_least(1);
  k.add_optional("near_replace_min_letters", &near_replace_min_letters, d.near_replace_min_letters,
                 "a heard word with one letter replaced counts as matched when both are this long")
      .at_least(1);
  // The word scores in gop.cpp are capped at 0, which is why a threshold above 0 turns the rule
  // off. At -0.5 a word may lose half a natural-log unit a frame on average.
  k.add_optional("substitution_gop", &substitution_gop, d.substitution_gop,
                 "a word heard as another counts as matched when its forced letters fit its span this well or "
                 "better a frame against the free letters (above 0: never)")
      .within(-1000, 1000);
  k.add_optional("run_together_gop", &run_together_gop, d.run_together_gop,
                 "the words of one heard word run over several paper words each count as heard when their "
                 "forced letters fit their own spans this well or better (above 0: never)")
      .within(-1000, 1000);
  k.add_optional("join_breaks", &join_breaks, d.join_breaks,
                 "heard words split or joined otherwise than the paper's (\"to day\", \"today\") count as matched");
  // force_align also holds its band to this size, so a small value rules out the wider bands as
  // well as the full back-pointer store.
  k.add_optional("direct_bytes", &bounds.direct_bytes, d.bounds.direct_bytes,
                 "the forced alignment's memory held at once (bytes; a longer answer keeps only checkpoints)")
      .at_least(1)
      .whole();
  // Past the bound force_align returns with aligned false and the words' spans at -1.
  k.add_optional("max_cells", &bounds.max_cells, d.bounds.max_cells,
                 "an answer's frames times the paper's letter states past which it is not aligned")
      .at_least(1)
      .whole();
}

}  // namespace ctc
