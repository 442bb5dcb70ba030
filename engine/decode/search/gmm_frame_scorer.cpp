// The mixtures' state scores.
#include "engine/decode/search/gmm_frame_scorer.h"

#include <algorithm>
#include <cstring>

#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"

namespace {
// Bounds the two arrays indexed by state id, which grow to the largest id kept plus one. A state
// outside the range is still scored, by score_and_keep.
constexpr int k_max_state_id = 1 << 20;
}

int gmm_frame_scorer::search_frame(int, const float* features) {
  // Only the pointer is kept, so the features must stay valid until the frame's last state has
  // been scored.
  features_ = features;
  if (++frame_stamp_ == 0) {  // the stamps start again: no score may read as this frame's
    std::fill(frame_of_.begin(), frame_of_.end(), 0u);
    frame_stamp_ = 1;
  }
  return 0;
}

// Call it after search_frame: it reads that frame's features and marks its results with that
// frame's stamp, which is how state_score recognises them.
void gmm_frame_scorer::score_states(const sres::hmm_state* const* states, int count) {
  if (count <= 0) return;
  const std::size_t n = static_cast<std::size_t>(count);
  if (together_room_ < n) {
    // Room at least doubles: 100 places and 130 states give 200. Old flags need not survive, since
    // the results are read only within this call.
    together_room_ = std::max(n, 2 * together_room_);
    together_.resize(together_room_);
    together_done_ = std::make_unique<bool[]>(together_room_);
  }
  packs_.score_many(states, count, features_, together_.data(), together_done_.get());
  score_cache* cache = source_->cache;
  for (std::size_t i = 0; i < n; ++i) {
    const int id = states[i]->id;
    if (!together_done_[i] || id < 0 || id >= k_max_state_id) continue;  // asked for later, one at a time
    const std::size_t at = static_cast<std::size_t>(id);
    if (at >= frame_of_.size()) {
      // New places get stamp 0, which no live frame carries, so ids skipped over by the growth
      // read as not scored.
      frame_of_.resize(at + 1, 0u);
      scored_.resize(at + 1, 0.0f);
    }
    const float v = together_[i] * source_->score_scale;
    frame_of_[at] = frame_stamp_;
    scored_[at] = v;
    if (cache) score_cache_store(cache, 0, id, v);
  }
}

// Reached when neither the stamps nor the cache hold the score. It writes only to the cache, so
// without one a repeated request computes the score again.
float gmm_frame_scorer::score_and_keep(const sres::hmm_state* state) {
  float v = 0.0f;
  score_cache* cache = source_->cache;
  const int dim = source_->feature_dim;
  float raw = 0.0f;
  // A pack may decline a state; mixture_score then gives the unscaled value, and the scale is
  // applied once, below, on either path.
  if (dim == 1 || dim == 15 || !packs_.score(state, features_, &raw))
    raw = mixture_score(state, features_, features_ + dim, features_ + 2 * dim);
  v = raw * source_->score_scale;
  if (cache) score_cache_store(cache, 0, state->id, v);
  return v;
}

bool gmm_frame_scorer::range_frame(int, int, const float* features) {
  if (!features) return false;
  // Clearing first keeps an earlier frame's values out of the padding: a dimension of 13 fills 39
  // places and leaves 9 zeros.
  std::memset(range_, 0, sizeof range_);
  const int values = 3 * source_->feature_dim;
  std::memcpy(range_, features, sizeof(float) * static_cast<std::size_t>(std::clamp(values, 0, k_frame_room)));
  return true;
}

float gmm_frame_scorer::range_state_score(const sres::hmm_state* state, const sres::hmm_def*) {
  const int dim = source_->feature_dim;
  float raw = 0.0f;
  if (dim == 1 || dim == 15 || !packs_.score(state, range_, &raw))
    raw = mixture_score(state, range_, range_ + dim, range_ + 2 * dim);
  return raw * source_->score_scale;
}

float gmm_frame_scorer::mixture_score(const sres::hmm_state* state, const float* x0, const float* x1,
                                      const float* x2) const {
  if (!state || state->mix_count == 0) return k_search_log_zero;
  float total = k_search_log_zero;
  const int dim = source_->feature_dim;
  for (std::uint32_t c = 0; c < state->mix_count; ++c) {
    const sres::hmm_mix* m = state->mixes[c];
    float d = 0.0f;
    if (dim == 1 || dim == 15) {
      const float* xs[3] = {x0, x1, x2};
      for (int i = 0; i < dim; ++i)
        for (int st = 0; st < 3; ++st) {
          // Means and inverse variances lie part after part: with dimension 15, acceleration value
          // 4 is at 2 * 15 + 4 = 34.
          const float diff = xs[st][i] - m->mean[st * dim + i];
          d += diff * diff * m->ivar[st * dim + i];
        }
    } else {
      // Only x0 is passed here, so the three parts must follow one another in memory.
      gauss_dist40(m->mean, x0, &d, m->ivar);
    }
    // With gconst 10, distance 6 and term -1 the component gives -9; log_add then sums the
    // components as likelihoods.
    const float score = static_cast<float>((m->gconst + d) * -0.5f + m->term);
    total = log_add(total, score);
  }
  return total;
}
