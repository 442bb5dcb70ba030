#pragma once
// The speech network's evidence as features (the decoding module's off_ctc_rec writes it on the
// recognised words: "ctc_outcome", "ctc_gop"). Over the paper words that carry evidence (outcome
// matched, substituted or deleted; words the network's letters cannot spell and words without
// evidence left out):
//   ctc_gop           the mean goodness of pronunciation (<= 0; 0 without such words)
//   ctc_gop_min       the worst one (0 without such words)
//   ctc_heard_ratio   the share the free decoding heard as themselves (1 without such words)
// and ctc_inserted_cnt, the words the network heard that the paper lacks (the sum of the words'
// "ctc_inserted_cnt").
// Without the network every value is its empty value, so a model fitted without the network
// sees a constant. The shipped score, read-word and off-topic models list them.
#include "engine/features/featextract/calculator.h"

namespace eftr {

#define EFTR_FIXTXT_CTC(cls)                                         \
  class cls : public fixtxt_calculator_base {                        \
   public:                                                           \
    explicit cls(const char* name) : fixtxt_calculator_base(name) {} \
    float compute() override;                                        \
  };

EFTR_FIXTXT_CTC(fixtxt_ctc_gop)
EFTR_FIXTXT_CTC(fixtxt_ctc_gop_min)
EFTR_FIXTXT_CTC(fixtxt_ctc_heard_ratio)
EFTR_FIXTXT_CTC(fixtxt_ctc_inserted_cnt)

#undef EFTR_FIXTXT_CTC

// The word record's code of a "ctc_outcome" text: 0 matched, 1 substituted, 2 deleted,
// 3 unspelt, -1 none (absent or another text).
int ctc_outcome_code(const char* text);

}  // namespace eftr
