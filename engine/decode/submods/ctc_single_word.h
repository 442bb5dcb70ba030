#pragma once
// A paper of one word judged three ways over the whole answer for off_ctc_rec ([off_ctc_rec\judge],
// ctc::judge_word): the rivals are the words the network heard, the dictionary's words of a free
// search over the answer (no language model: every word weighs the same) and the paper word's
// dictionary neighbours; the variants are the paper word rewritten by the learner's changes of the
// package's rule table (a cost-weight resource, keys "from>to", accent_rules.h). Without the
// dictionary the rivals are the heard words and the free search is left out; without the table
// the word has no variants.
#include <string>
#include <vector>

#include "engine/decode/ctc/free_decode.h"
#include "engine/decode/ctc/word_judge.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/nn/w2v/w2v_model.h"

namespace sres {
class trvd_dict_res_i;
class cost_weight_res_i;
}  // namespace sres

namespace decinvoke {

// The rules of a cost-weight resource; items that are no rule are left out with a log line.
std::vector<ctc::accent_rule> accent_rules_of(sres::cost_weight_res_i* res);

ctc::word_judgement judge_single_word(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                                      const std::string& paper, const std::vector<ctc::heard_word>& heard,
                                      sres::trvd_dict_res_i* dict, const std::vector<ctc::accent_rule>& rules,
                                      const decinvoke_ctc_judge_options& vars);

}  // namespace decinvoke
