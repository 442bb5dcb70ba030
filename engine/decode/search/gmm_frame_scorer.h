#pragma once
// `gmm_frame_scorer`: a state's score as the log-likelihood of its Gaussian mixture over the
// frame's features (statics, deltas, accelerations), times the source's scale; the search's frame
// through the per-frame cache when there is one, its 40-value mixtures through their packs (the
// same bits as mixture_score, a state's components side by side).
#include "engine/decode/search/frame_scorer.h"
#include "engine/decode/search/mixture_packs.h"
#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"

class gmm_frame_scorer final : public frame_scorer {
 public:
  explicit gmm_frame_scorer(const frame_source* source) : source_(source) {}

  bool network_scores() const override { return false; }
  int search_frame(int frame, const float* features) override;
  float state_score(const sres::hmm_state* state) override {
    float v = 0.0f;
    if (source_->cache && score_cache_find(source_->cache, state->id, &v)) return v;
    return score_and_keep(state);
  }
  bool filler_score(const sres::hmm_state*, float*) override { return false; }
  bool range_frame(int frame, int offset, const float* features) override;
  float range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) override;

  // A search starts: the states are packed afresh (the model may have been adapted since).
  void renew_packs() { packs_.renew(); }
  mixture_packs& packs() { return packs_; }

  // Log-likelihood of a state's mixture over the given feature parts (unscaled).
  float mixture_score(const sres::hmm_state* state, const float* stat, const float* delta, const float* accel) const;

 private:
  // The state's score in the search's frame, kept in the cache when there is one.
  float score_and_keep(const sres::hmm_state* state);
  // The mixture scorer reads 40 values in aligned 16-byte loads (a dimension of 15 reads 45).
  static constexpr int k_frame_room = 48;
  const frame_source* source_;
  const float* features_ = nullptr;  // the search's frame
  mixture_packs packs_;
  alignas(16) float range_[k_frame_room] = {};  // the single-HMM scorer's frame, zero-padded
};
