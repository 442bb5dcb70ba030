#pragma once
// The five score slots every recurrent scorer shares (log-softmax, prior subtraction, the section
// rules, the running maximum), with the recurrent rules over the resource's prior. A scorer
// derives from recurrent_score_slots<its interface> and names its prior and output width.
#include "engine/speech/scorers/score_ops.h"

namespace mlp_ns {

template <class Interface>
class recurrent_score_slots : public Interface {
 public:
  int log_softmax_range(const float* in, float* out, float scale, int first, int last) override {
    mlp_ns::log_softmax_range(in, out, scale, first, last, score_rules::recurrent);
    return 0;
  }
  int log_softmax(const float* in, float* out, float scale, int count) override {
    mlp_ns::log_softmax_range(in, out, scale, 0, count - 1, score_rules::recurrent);
    return 0;
  }
  void prior_subtract(const float* in, float* out, int count, float a, float b, float c) override {
    mlp_ns::prior_subtract(in, out, count, prior_values(), prior_width(), a, b, c);
  }
  void score_frame(float* post, float* score, int first, const dbn_param& param) override {
    mlp_ns::score_frame(post, score, first, param, prior_values(), prior_width(), score_rules::recurrent);
  }
  void append_max(const float* in, float* out, int index, float offset) override { mlp_ns::append_max(in, out, index, offset); }

 protected:
  virtual const float* prior_values() const = 0;
  virtual int prior_width() const = 0;
};

}  // namespace mlp_ns
