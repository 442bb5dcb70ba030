#pragma once
// The tone evaluation ("tone_evaluate"): the tones of the Chinese syllables of a recognition tree
// that another sub-module (using_rec_module) wrote for the item, judged from the item's pitch
// track (NODE_PITCH, three floats a frame: pitch, delta, acceleration; pitch 0 unvoiced). For
// every final (a phone whose is_yun is set) the stable voiced part of its pitch becomes its tone
// range (tone_beg_pos, tone_end_pos, tone_ratio, is_abnormal_pitch). The full recogniser
// (tone_type "zp") also labels every final with its tone context ("TONE<left>-<centre>+<right>",
// "s" at the paper's ends; the former text kept as mono_tone), estimates the speaker's pitch
// offset (the mean voiced pitch of the ranges refined by the adaptation engine's bias against the
// tone models) and removes it, and recognises each range among its label and the error list's
// alternatives (rec_tone, tgpp: -ln of the reference's capped posterior, pair_score: the
// per-frame margin over the best alternative of the same contexts). Kinds "sy" and "dy" find the
// tone ranges only.
//
// Settings ([tone_evaluate]): tone_type, tone_hmm_res, tone_hmm_dict, tone_err_list,
// using_rec_module. The tone resources are looked up in the Chinese package "zh-cn" (the
// engine home's data/zh-cn: "tone_hmm" and "tone_err", fitted by tools/tonemodel).
//
// Driven on the engine instance's worker thread; only final_run works on the item.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/signal/pitch/pitch_transform.h"

class eva_data_mgr_i;
class heap_mgr;
class network_mngr_eot;
class paper_info_mgr_i;
template <class T>
class feature_buffer;
template <class T>
class ring_reader;
namespace sres {
class dict_res_i;
class err_list_res_i;
class hmm_res_i;
}  // namespace sres
namespace decinvoke_family {
class decinvoke_dec1_dec;
}

namespace decinvoke {

// What the recogniser works on for one item.
struct tone_data {
  eva_data_mgr_i* data_mgr = nullptr;
  paper_info_mgr_i* paper = nullptr;
  heap_mgr* heap = nullptr;
  adapt::adaptation* adapt = nullptr;
  search_options search;  // the tone search's options: the category's [sub_module\search]
};

// The tone ranges of the finals (kinds "sy" and "dy"; the base of "zp").
class tone_rec_base {
 public:
  static constexpr const char* k_package = "zh-cn";

  tone_rec_base();
  virtual ~tone_rec_base();
  tone_rec_base(const tone_rec_base&) = delete;
  tone_rec_base& operator=(const tone_rec_base&) = delete;

  // 0; 40 for missing data. An item without NODE_PITCH (or its buffer) is skipped (skipped()).
  virtual int ready(tone_data* data);      // 1
  virtual int release();                   // 2
  virtual int set_res(int, const std::string&) { return 0; }  // 3
  virtual int pre_process() { return 0; }  // 4
  virtual int estimate_bias() { return 0; }  // 5
  virtual int last_rec() { return 0; }     // 6
  // The tone ranges and the arithmetic bias: 0; 40 when no final has a range; 520 without a buffer.
  int calc_tone_border();

  // Splits a tone label into its left context, centre and right context.
  static void split_tone_label(const std::string& label, std::string* left, std::string* centre, std::string* right);
  // The tone goodness of a candidate list against the reference label (clamp: the largest
  // per-frame advantage an alternative counts with). 0; FAIL for an empty list or one without
  // the reference. A centre "0" gives tgpp 0 and leaves pair_score as it is.
  static int calc_tone_gwpp(const std::vector<TPathLabel>& candidates, const std::string& reference, float clamp,
                            std::string* rec_tone, float* tgpp, float* pair_score);

  bool skipped() const { return skipped_; }
  const std::vector<std::pair<int, int>>& ranges() const { return ranges_; }
  float arithmetic_bias() const { return arith_bias_; }
  float estimated_bias() const { return est_bias_; }
  const std::vector<float>& pitch() const { return pitch_; }

 protected:
  int calc_arithmetic_bias();
  // Refills the working buffer with the pitch array (deltas recomputed first).
  int refill_pitch_buf();

  tone_data* data_ = nullptr;
  std::vector<std::pair<int, int>> ranges_;
  feature_buffer<float>* pitch_src_ = nullptr;
  std::unique_ptr<feature_buffer<float>> pitch_buf_;
  ring_reader<float>* src_reader_ = nullptr;
  pitch::CTransform transform_;
  std::unique_ptr<decinvoke_family::decinvoke_dec1_dec> vctrl_;
  std::unique_ptr<network_mngr_eot> network_;
  std::uint32_t frames_ = 0;
  float arith_bias_ = 0.0f, est_bias_ = 0.0f;
  std::vector<float> pitch_;
  bool skipped_ = false;
};

// The full tone recogniser ("zp").
class tone_rec_zp : public tone_rec_base {
 public:
  static constexpr float k_gwpp_clamp = 6.0f;
  static constexpr int k_bias_passes = 20;

  int set_res(int type, const std::string& name) override;
  int pre_process() override;
  int estimate_bias() override;
  int last_rec() override;

  // The context label of each final (dp_message 32 and 64 left out) in document order.
  static std::vector<std::pair<DOMElement*, std::string>> context_labels(paper_info_mgr_i* paper);

  sres::hmm_res_i* tone_hmm() const { return hmm_; }

 private:
  struct result {
    DOMElement* node = nullptr;
    std::vector<TPathLabel> candidates;
  };
  int tone_rec(DOMElement* node, const std::string& label, int tb, int te, std::vector<TPathLabel>* out);
  int re_estimate_bias(float* bias, int iterations, bool first, float* estimate);
  int calc_tone_bias(int iterations, float base, bool first, float* delta, float* estimate,
                     std::vector<adapt::adapt_data>* records);

  std::map<DOMElement*, std::string> labels_;
  std::vector<DOMElement*> nodes_;
  std::vector<result> results_;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::dict_res_i* dict_ = nullptr;
  sres::err_list_res_i* errors_ = nullptr;
};

class tone_evaluate : public sub_module_base {
 public:
  explicit tone_evaluate(const char* name = "tone_evaluate");
  ~tone_evaluate() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int pass) override;

  tone_rec_base* recogniser() const { return tone_recer_.get(); }

 private:
  int make_recogniser();

  std::unique_ptr<tone_rec_base> tone_recer_;
  std::unique_ptr<adapt::adaptation> adapt_inst_;
  tone_data tone_data_;
  std::string type_, hmm_name_, dict_name_, errors_name_, rec_module_;
};

}  // namespace decinvoke
