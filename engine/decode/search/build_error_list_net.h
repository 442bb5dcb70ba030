#pragma once
// The parameter sets of the error-list family: the error-list set (insertion, deletion and
// substitution penalties, the neighbour names and the error-list resource), the phone-loop set
// and the complex-phone set. The builders' own operations come with their construction.
#include <cstdint>

#include "engine/decode/search/build_triphone_net.h"

namespace sres {
class err_list_res_i;
}

class CBuildErrorListNet : public CBuildTriphoneNet {
 public:
  struct TErrorParam : CBuildTriphoneNet::TTriphoneParam {
    int assign(const TNetNodeParam* source) override;
    void load(const cfg_item_list* primary, const cfg_item_list* fallback) override;

    float insert_penalty = 0.0f;
    float miss_penalty = 0.0f;
    float error_penalty = 0.0f;
    char prev_name[16] = "sil";  // at most 15 characters; a longer configured name keeps the old one
    char next_name[16] = "sil";
    sres::err_list_res_i* err_list = nullptr;  // set by its owner, copied, never loaded
  };

  CBuildErrorListNet() : CBuildTriphoneNet(new TErrorParam) {}

 protected:
  explicit CBuildErrorListNet(TNetNodeParam* own_param) : CBuildTriphoneNet(own_param) {}
};

class CBuildPhoneLoopNet : public CBuildErrorListNet {
 public:
  struct TPhoneLoopParam : CBuildErrorListNet::TErrorParam {
    int assign(const TNetNodeParam* source) override;

    std::int32_t loop_value = 0;
    std::int32_t mandatory_sil = 0;  // the leading silence is mandatory when not 0
  };

  CBuildPhoneLoopNet() : CBuildErrorListNet(new TPhoneLoopParam) {}

 protected:
  explicit CBuildPhoneLoopNet(TNetNodeParam* own_param) : CBuildErrorListNet(own_param) {}
};

class CBuildComplexPhoneNet : public CBuildPhoneLoopNet {
 public:
  struct TCplxPhoneParam : CBuildPhoneLoopNet::TPhoneLoopParam {
    int assign(const TNetNodeParam* source) override;

    float vowel_insert_penalty = 0.0f;
    float consonant_insert_penalty = 0.0f;
    float boundary_insert_penalty = 0.0f;
    float consonant_delete_penalty = 0.0f;
  };

  CBuildComplexPhoneNet() : CBuildPhoneLoopNet(new TCplxPhoneParam) {}
};
