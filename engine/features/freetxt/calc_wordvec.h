#pragma once
// The word-weight and word-vector calculators of the free-text features: the item's word-weight
// list summed over the heard words (or weighted by the confusion network), and the unigram,
// bigram and trigram word-vector models: an input vector over the model's vocabulary from the
// one-best words' confidences, the model's RBM activations and a linear regression whose weights
// come from the record (by "reg_res_type") or, for the _order forms, from the binary paper's entry
// named by "rbm_ww_name" (the last entry of that name counts).
#include <string>
#include <vector>

#include "engine/features/freetxt/freetxt_base.h"

namespace eftr {

// The word-weight list's bias entry.
inline constexpr const char* k_ww_bias = "--WW_BIAS--";

class freetxt_onebest_res_ww_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};
class freetxt_cn_res_ww_hit : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  float compute() override;
};

// The input vectors of the three orders over a vocabulary: the largest confidence of each
// vocabulary word, the largest mean confidence of each consecutive pair (names "a_b": first and
// last part) or triple (first, second and last part) of one-best words; 0 for a name not heard.
std::vector<float> unigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter);
std::vector<float> bigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter);
std::vector<float> trigram_input(const std::vector<onebest_rec>& words, const word_list& names, filter_i* filter);

// The regression of an order with the record's weights: "reg_res_type" 0 the word-weight list,
// 1 the lasso list, any other value 0.
class freetxt_rbm_ww_hit_base : public freetxt_calculator_base {
 public:
  freetxt_rbm_ww_hit_base(const char* name, int order) : freetxt_calculator_base(name), order_(order) {}
  void register_keys(cfg_keys k) override;
  float compute() override;
  int reg_res_type() const { return reg_res_type_; }

 protected:
  int order_;
  int reg_res_type_ = 0;
};
class freetxt_onebest_uni_rbm_ww_hit : public freetxt_rbm_ww_hit_base {
 public:
  explicit freetxt_onebest_uni_rbm_ww_hit(const char* name) : freetxt_rbm_ww_hit_base(name, 1) {}
};
class freetxt_onebest_bi_rbm_ww_hit : public freetxt_rbm_ww_hit_base {
 public:
  explicit freetxt_onebest_bi_rbm_ww_hit(const char* name) : freetxt_rbm_ww_hit_base(name, 2) {}
};
class freetxt_onebest_tri_rbm_ww_hit : public freetxt_rbm_ww_hit_base {
 public:
  explicit freetxt_onebest_tri_rbm_ww_hit(const char* name) : freetxt_rbm_ww_hit_base(name, 3) {}
};

// The regression of an order with the weights of the binary paper's entry "rbm_ww_name".
class freetxt_onebest_rbm_ww_hit_order : public freetxt_calculator_base {
 public:
  using freetxt_calculator_base::freetxt_calculator_base;
  void register_keys(cfg_keys k) override;
  float compute() override = 0;
  // Reads the float array of the binary paper's last entry of that name into *out: 0; 28693
  // "试卷格式有误" without such an entry; 0x80000000 "FAIL" when it holds no value.
  virtual int load_paper_weights(const std::string& name, std::vector<float>* out);
  const std::string& rbm_ww_name() const { return rbm_ww_name_; }

 protected:
  float order_value(int order);
  std::string rbm_ww_name_;
};
class freetxt_onebest_uni_rbm_ww_hit_order : public freetxt_onebest_rbm_ww_hit_order {
 public:
  using freetxt_onebest_rbm_ww_hit_order::freetxt_onebest_rbm_ww_hit_order;
  float compute() override { return order_value(1); }
};
class freetxt_onebest_bi_rbm_ww_hit_order : public freetxt_onebest_rbm_ww_hit_order {
 public:
  using freetxt_onebest_rbm_ww_hit_order::freetxt_onebest_rbm_ww_hit_order;
  float compute() override { return order_value(2); }
};
class freetxt_onebest_tri_rbm_ww_hit_order : public freetxt_onebest_rbm_ww_hit_order {
 public:
  using freetxt_onebest_rbm_ww_hit_order::freetxt_onebest_rbm_ww_hit_order;
  float compute() override { return order_value(3); }
};

}  // namespace eftr
