#pragma once
// The complex-network builder's parameter set: word and sentence jump windows and penalties. The
// builder's own operations come with its construction.
#include <cstdint>

#include "engine/decode/search/build_triphone_net.h"

class CBuildComplexNet : public CBuildTriphoneNet {
 public:
  // Reads only its own keys: the common fields keep their construction values.
  struct TComplexParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void load(const cfg_item_list* primary, const cfg_item_list* fallback) override;

    float jump_penalty = 0.0f;  // set by the builder's callers, not loaded
    float skip_penalty = 0.0f;
    std::int32_t jump_window = 0;
    std::int32_t jump_prev_word = 0;
    std::int32_t jump_next_word = 0;
    float jump_prev_word_penalty = 0.0f;
    float jump_next_word_penalty = 0.0f;
    std::int32_t cplx_jump_prev_sent = 0;
    std::int32_t cplx_jump_next_sent = 0;
    float cplx_jump_prev_sent_penalty = 0.0f;
    float cplx_jump_next_sent_penalty = 0.0f;
  };

  CBuildComplexNet() : CBuildTriphoneNet(new TComplexParam) {}
};
