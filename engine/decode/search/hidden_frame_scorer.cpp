// The network's output layer over its hidden rows.
#include "engine/decode/search/hidden_frame_scorer.h"

#include <algorithm>
#include <cstring>

#include "engine/data/data_buffer.h"
#include "engine/decode/search/search_score.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_set.h"

// Scores states from the network's 16-bit hidden rows, computing just the output unit a state
// needs instead of the whole layer. search_frame and range_frame each load a row into hidden_, and
// the scoring calls then go through score, which reads whatever row was loaded last. The two share
// that buffer, so states must be scored after their own frame is loaded and before another is.
bool hidden_frame_scorer::load_row(int frame) {
  if (!copy_reader_row(reader_, source_->reader_row(frame), &bytes_)) return false;
  hidden_.resize(bytes_.size() / sizeof(std::int16_t));
  std::memcpy(hidden_.data(), bytes_.data(), hidden_.size() * sizeof(std::int16_t));
  return true;
}

int hidden_frame_scorer::search_frame(int frame, const float*) {
  const int r = source_->reader_row(frame);
  if (!load_row(frame)) {
    log_error("viterbi_decode::CalcLike no hidden row %d for frame %d", r, frame);
    return scom::ret_code(scom::ec::data_not_found);
  }
  // Set only after a successful load; a failed one leaves the previous frame and its row in place.
  frame_ = frame;
  log_debug("viterbi_decode::CalcLike vec_index_=%d, dbn_offset=%d, score_id=%d, score_temp_ptr=%ld, "
            "(*score_temp_ptr)[0][0]=%f",
            frame, source_->dbn_offset, r, reinterpret_cast<long>(hidden_.data()),
            hidden_.empty() ? 0.0 : static_cast<double>(hidden_[0]));
  if (source_->is_update_dbn_ite) {
    const long long first = reader_->frames_advanced();
    // Stops short of row r, which stays held: from first 5 to r 8 it advances three times. With
    // skip the next frame may need the same row.
    for (long long k = first; k < r; ++k)
      if (reader_->advance() != 0) break;
  }
  return 0;
}

float hidden_frame_scorer::state_score(const sres::hmm_state* state) {
  float v = 0.0f;
  score_cache* cache = source_->cache;
  if (cache && score_cache_lookup(cache, 0, state->id, &v) == 0) return v;
  v = score(state, frame_);
  if (cache) score_cache_store(cache, 0, state->id, v);
  return v;
}

bool hidden_frame_scorer::filler_score(const sres::hmm_state* filler, float* out) {
  *out = score(filler, frame_);
  return true;
}

bool hidden_frame_scorer::range_frame(int frame, int, const float*) {
  // On false, hidden_ still holds an earlier row, so no state may be scored for this frame.
  range_frame_ = frame;
  return load_row(frame);
}

float hidden_frame_scorer::range_state_score(const sres::hmm_state* state, const sres::hmm_def*) {
  return score(state, range_frame_);
}

float hidden_frame_scorer::score(const sres::hmm_state* state, int frame) {
  const hid_output* out = weights_;
  const std::int16_t* hidden = hidden_.data();
  const int count = static_cast<int>(hidden_.size());
  if (!state || !out || !out->params || !out->layer || !hidden) return k_search_log_zero;
  const hid_layer_record& L = *out->layer;
  const hid_param_record& P = *out->params;
  const int c = source_->column_of(state);
  if (c < 0) return k_search_log_zero;
  const int r = source_->reader_row(frame);
  // Kept scores are found by row and column and already include prior, scale and penalties.
  if (row_cache_) {
    auto it = row_cache_->find(r);
    if (it != row_cache_->end()) {
      auto jt = it->second.find(c);
      if (jt != it->second.end()) return jt->second;
    }
  }
  const long long t = static_cast<long long>(frame) + source_->dbn_offset;
  const long long h = L.ring_length / 2;
  long long block = 0;
  if (t >= h && L.block_count > 0) {
    const long long p = source_->is_dbn_skip ? (t - h) % 2 : 0;
    // Frames before the half ring use block 0. With t 11, h 4 and 4 blocks, 7 gives block 3; with
    // skip it is first lowered to the even 6, giving block 2.
    block = ((t - h - p) % L.block_count + L.block_count) % L.block_count;
  }
  // Multiplying before dividing loses less to rounding: block 2 of 4 with 3002 units starts at
  // 1501, not 1500.
  const long long u = L.block_count > 0 ? block * L.units_per_block / L.block_count + c : c;
  // The unit must be one the layer holds, and the row as long as the hidden dimension.
  if (u < 0 || u >= L.unit_count || L.hidden_dim <= 0 || count < L.hidden_dim || !L.weights || !L.bias)
    return k_search_log_zero;
  const float raw = output_unit_score(hidden, L.hidden_dim, L.weights + u * L.hidden_dim, L.bias[u], L.multiplier,
                                      L.scale);
  const float prior = c < static_cast<int>(P.priors.size()) ? P.priors[c] : 0.0f;
  // With raw 5, prior -4 weighted 0.5, offset 1 and scale 2, the score is (5 + 2 + 1) * 2 = 16.
  float score = (raw - P.prior_weight * prior + P.offset) * P.out_scale;
  const bool silence = std::find(P.silence.begin(), P.silence.end(), c) != P.silence.end();
  // At most one penalty applies: a silence column that is also special_a takes penalty_a alone.
  if (silence || c == P.special_b) score -= P.penalty_a * P.out_scale;
  else if (c == P.special_a) score -= P.penalty_b * P.out_scale;
  if (row_cache_) (*row_cache_)[r][c] = score;
  return score;
}
