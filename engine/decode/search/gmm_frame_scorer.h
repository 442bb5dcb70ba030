#pragma once
// `gmm_frame_scorer`: a state's score as the log-likelihood of its Gaussian mixture over the
// frame's features (statics, deltas, accelerations), times the source's scale; the search's frame
// through the per-frame cache when there is one, its 40-value mixtures through their packs (the
// same bits as mixture_score, a state's components side by side).
#include <cstdint>
#include <memory>
#include <vector>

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
    const int id = state->id;
    if (static_cast<unsigned>(id) < frame_of_.size() && frame_of_[static_cast<std::size_t>(id)] == frame_stamp_)
      return scored_[static_cast<std::size_t>(id)];
    float v = 0.0f;
    if (source_->cache && score_cache_find(source_->cache, id, &v)) return v;
    return score_and_keep(state);
  }

  // The packs are made afresh.
  void search_starts() override { packs_.renew(); }
  // The 40-value mixtures: four states' mixtures side by side; kept, in the cache too.
  bool scores_together() const override { return source_->feature_dim != 1 && source_->feature_dim != 15; }
  void score_states(const sres::hmm_state* const* states, int count) override;
  bool filler_score(const sres::hmm_state*, float*) override { return false; }
  bool range_frame(int frame, int offset, const float* features) override;
  float range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) override;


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
  // The frames' scores of score_states: by state id, the stamp of the frame a score is for (0:
  // none) and the score.
  std::uint32_t frame_stamp_ = 1;
  std::vector<std::uint32_t> frame_of_;
  std::vector<float> scored_;
  std::vector<float> together_;        // score_states' scores, in the list's order
  std::unique_ptr<bool[]> together_done_;
  std::size_t together_room_ = 0;
  alignas(16) float range_[k_frame_room] = {};  // the single-HMM scorer's frame, zero-padded
};
