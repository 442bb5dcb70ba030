#pragma once
// What the speech network said of an answer as a whole, on the root of the recognised paper it
// scored: the decoding's off_ctc_rec writes it when the network ran on the answer and its evidence
// is on the paper's words; the features, the off-topic check and the score mapping read it.
//
//   "ctc_heard_words"  the words the network's free decoding heard in the whole answer (a 32-bit
//                      integer); absent when the network did not run (no model, no recording, a
//                      failed pass): the answer carries no network evidence.
//
// Two things follow from it. Without the network's evidence the answer is scored by the models
// fitted before the network (network_model_name). With the evidence and not a word heard, nothing
// was said that the network could hear: the reading's totals are 0.
#include <cstdint>
#include <string>

#include "engine/data/pools/heap_mgr.h"

namespace netev {

constexpr const char* k_heard_words_attr = "ctc_heard_words";
// On a paper word the alignment deleted and the network heard (its dp_message then 0): the
// alignment's code (16), which the fixed-text features read in place of dp_message.
constexpr const char* k_align_code_attr = "align_dp_message";
// The suffix of a model fitted before the network, shipped beside the one fitted on its evidence
// ("score_lr" and "score_lr_no_network").
constexpr const char* k_no_network_suffix = "_no_network";

struct answer_evidence {
  bool present = false;  // the network ran on the answer
  std::int32_t heard_words = 0;
  bool nothing_heard() const { return present && heard_words <= 0; }
};

// The evidence noted on root (a recognised paper's root); none for a null root.
answer_evidence read_answer_evidence(DOMElement* root);

// The name of the model to score an answer with: name itself with the network's evidence, else
// name + k_no_network_suffix where has_model says the package holds that one, else name.
template <class HasModel>
std::string network_model_name(const std::string& name, const answer_evidence& ev, HasModel has_model) {
  if (ev.present || name.empty()) return name;
  const std::string before = name + k_no_network_suffix;
  return has_model(before) ? before : name;
}

}  // namespace netev
