#pragma once
// A paper of one word judged on the phone ear for off_ctc_rec ([off_ctc_rec\judge] phone_ear),
// beside the letters' judgement of the same answer (ctc_single_word.h): the paper word's phones
// are the tree's phone nodes below it as the ear's phones (ear_readings_of), their variants the learner's changes of the package's transfer rule table (a
// cost-weight resource, keys "from>to", engine/nn/phone/transfer_rules.h). The word's lead is
// phone::free_margin (the better of word and accent less the free phone reading's path, the best
// path any phones have: no dictionary of phones needed) plus half the letters' margin (the
// letters' better of word and accent less their best rival); another word below -other_margin
// (phone::joint_call with free_reading, fitted at phone::k_free_joint_margin, docs/models.md
// "Single words judged on the phone ear").
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/phone/phone_lexicon.h"
#include "engine/nn/phone/phone_word_judge.h"
#include "engine/nn/phone/transfer_rules.h"
#include "engine/nn/w2v/w2v_model.h"

class paper_info_mgr_i;

namespace sres {
class cost_weight_res_i;
}

namespace decinvoke {

// The rules of a cost-weight resource; items that are no rule are left out with a log line.
std::vector<phone::transfer_rule> transfer_rules_of(sres::cost_weight_res_i* res);

// The word's readings as the ear's phones (the replacement reading's extra phones, code 32, left
// out; "ar" with and without its r; a stop the engine's units write voiced after s, "s d", as the
// dictionary's voiceless one first and as written; a T between vowels also as the flapped D of
// American voices), at most 8; none when a unit is not the ear's
// or the word has no phones.
std::vector<phone::phone_run> ear_readings_of(paper_info_mgr_i* tree, DOMElement* word);

struct ear_word_call {
  bool judged = false;  // the ear's paths fitted the frames and the letters' margin was given
  phone::word_call call = phone::word_call::as_read;
  double free_margin = 0.0;  // phone::phone_word_judgement::free_margin
  double lead = 0.0;         // free_margin + letter_weight * letter_margin
  phone::phone_run accent_phones;
  std::string accent_rules;
};

// The call on pass (which kept the ear's layer); false and *error when the ear refuses the pass.
// A letter margin that is not finite (the letters did not judge the word) leaves the ear alone
// (lead = free_margin). Without readings, or frames too few for them, judged stays false.
bool judge_word_on_ear(const phone::ear& ear, const w2v::letter_posteriors& pass,
                       const std::vector<phone::phone_run>& readings, const std::vector<phone::transfer_rule>& rules,
                       double letter_margin, double other_margin, ear_word_call* out, std::string* error);

}  // namespace decinvoke
