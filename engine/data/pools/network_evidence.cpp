/*
 * Reads the heard-word count from the root; evidence is present only when that lookup succeeds.
 */
#include "engine/data/pools/network_evidence.h"

namespace netev {

answer_evidence read_answer_evidence(DOMElement* root) {
  answer_evidence ev;
  std::int32_t heard = 0;
  if (root && get_private_value(k_heard_words_attr, root, &heard) == 0) {
    ev.present = true;
    ev.heard_words = heard;
  }
  return ev;
}

}  // namespace netev
