#pragma once
// Abnormal-reading features ("sing", "dialect", "speak_chinese", "hum", "common_speech"; the name
// does not choose the likelihood). "feature_type" (0-4) picks the phone's abnormal likelihood
// (sing, dialect, speaking Chinese, humming, common); "is_multi_dnn" (0) the method: non-zero,
// the mean abnormal likelihood per frame; zero, per frame the abnormal path (0.3 x the word's
// abnormal sum plus staying n - 1 frames in and leaving the rejection model's state) against
// the recognition likelihood, the rejection model being the "sil"-"y"-"sil" triphone of the
// rejection HMM set, or, for feature_type >= 1, that of the phone of the error-list entry "y"'s
// item at index feature_type. A feature_type outside 0-4, or single-model mode without a model,
// gives 0 with valid cleared.
#include "engine/features/featextract/calculator.h"

namespace sres {
struct hmm_def;
}

namespace eftr {

class fixtxt_abnormal_feature : public fixtxt_calculator_base {
 public:
  explicit fixtxt_abnormal_feature(const char* name) : fixtxt_calculator_base(name) {}
  void register_keys(cfg_keys k) override;
  float compute() override;
  // The rejection model of the node: 0, or 1281 "加载资源" for a missing entry or model.
  virtual int find_hmm_rej();
  virtual void hmm_score();
  virtual void dnn_score();

  int feature_type = -100;
  int is_multi_dnn = 0;
  float S = 0.0f, L = 0.0f, F = 0.0f;

 private:
  const void* entry_ = nullptr;
  const sres::hmm_def* model_ = nullptr;
};

}  // namespace eftr
