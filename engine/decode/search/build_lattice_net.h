#pragma once
// The lattice builder's parameter set (penalties, jump windows and filler switches of lattice and
// word-loop networks). The builder's own operations come with its construction.
#include <cstdint>

#include "engine/decode/search/build_triphone_net.h"

class CBuildLatticeNet : public CBuildTriphoneNet {
 public:
  struct TLatticeParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void load(const cfg_item_list* primary, const cfg_item_list* fallback) override;

    std::int32_t word_lost_max = 0;
    std::int32_t word_repeat_max = 0;
    float word_lost_penalty = 0.0f;
    float word_repeat_penalty = 0.0f;
    bool word_jump = true;
    bool end_jump_prev = false;
    std::int32_t jump_prev_sent = 3;
    std::int32_t jump_next_sent = 3;
    float jump_prev_sent_penalty = 60.0f;
    float jump_next_sent_penalty = 60.0f;
    float jump_sent_end_penalty = 80.0f;
    float max_jump_prev_sent_penalty = 60.0f;
    float max_jump_next_sent_penalty = 60.0f;
    float filin_head_tail_penalty = 0.0f;
    float filin_sent_penalty = 0.0f;
    float filin_word_penalty = 30.0f;
    float norm_word_penalty = 0.0f;
    float late_phone_penalty = 0.0f;   // set by the expected-text manager's callers, not loaded
    std::int32_t late_phone_window = 0;
    bool lst_oper = false;
    std::int32_t lst_node_cnt = 0;
    float lst_filin_word_penalty = 0.0f;
    float sp_penalty = 0.0f;
    bool replace_fil = false;
  };

  CBuildLatticeNet() : CBuildTriphoneNet(new TLatticeParam) {}

 protected:
  explicit CBuildLatticeNet(TNetNodeParam* own_param) : CBuildTriphoneNet(own_param) {}
};

// The word-loop builder (type 9) owns a lattice parameter set like its base.
class CBuildWordLoopNet : public CBuildLatticeNet {
 public:
  CBuildWordLoopNet() = default;
};
