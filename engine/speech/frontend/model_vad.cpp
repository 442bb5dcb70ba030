/*
 * Scores each feature frame against a speech and a nonspeech mixture, keeps the score, and runs a
 * state machine over the kept scores to find segments. input_data appends a score and run_pending
 * passes undecided ones to step, which calls decide_frame and writes a segment once its end is
 * fixed. That end stays open after a pause, because the trailing margin depends on how soon speech
 * returns. finish settles what is left, and redecide replays the same scores with other
 * parameters. Models must be loaded before any of these three calls.
 */
#include "engine/speech/frontend/model_vad.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"

namespace vad_ns {

namespace {
// Stands for the logarithm of zero; log_add snaps results below k_log_small back to it.
constexpr float k_log_zero = -1.0e10f;
constexpr float k_log_small = -5.0e9f;
}  // namespace

// Computes log(exp(a) + exp(b)) without leaving the log domain. After the swap d is at most 0, so
// exp cannot overflow; below -10 the smaller term would add under 0.00005 and is dropped. Two
// equal inputs give a + 0.693.
float vad::log_add(float a, float b) {
  if (a < b) std::swap(a, b);
  const float d = b - a;
  if (d < -10.0f) return a < k_log_small ? k_log_zero : a;
  return a + std::log(1.0f + std::exp(d));
}

float vad::gmm_log_likelihood(const mixture& m, const float* x) {
  float l = k_log_zero;
  for (const sres::hmm_mix* c : m.comps) {
    float q = c->gconst;
    for (int d = 0; d < k_dims; ++d) {
      const float diff = x[d] - c->mean[d];
      q += diff * diff * c->ivar[d];
    }
    // With gconst 70, a weighted distance of 30 and term -2, the component scores -2 - 50 = -52.
    // The first one replaces the k_log_zero start value, being far more than 10 above it.
    l = log_add(l, c->term - 0.5f * q);
  }
  return l;
}

float vad::score_frame(const float* frame) const {
  return gmm_log_likelihood(speech_mix_, frame) - gmm_log_likelihood(nonspeech_mix_, frame);
}

bool vad::take_mixture(sres::hmm_res_i* res, const char* name, mixture* out) {
  out->comps.clear();
  sres::hmm_def* h = res->GetHMMByName(name);
  if (!h || h->state_count < 3 || !h->states || !h->states[0]) return false;
  const sres::hmm_state* st = h->states[0];
  if (st->mix_count == 0 || !st->mixes) return false;
  for (std::uint32_t i = 0; i < st->mix_count; ++i) {
    const sres::hmm_mix* c = st->mixes[i];
    if (!c || !c->mean || !c->ivar) return false;
    // Stores pointers into the resource, not copies, so the resource must stay alive while the
    // detector scores frames.
    out->comps.push_back(c);
  }
  return true;
}

int vad::load_models(sres::hmm_res_i* res) {
  res_ = res;
  speech_ = nonspeech_ = nullptr;
  // The scores read 39 values of every mean and inverse variance: a narrower set is refused.
  const bool wide = res && res->GetVecSize() >= static_cast<std::uint32_t>(k_dims);
  const bool has_speech = wide && take_mixture(res, "speech", &speech_mix_);
  const bool has_nonspeech = wide && take_mixture(res, "nonspeech", &nonspeech_mix_);
  if (!has_speech || !has_nonspeech) {
    speech_mix_.comps.clear();
    nonspeech_mix_.comps.clear();
    log_error("vad_ns::vad::load_models cannot take the speech and nonspeech models");
    return scom::ret_code(scom::ec::fail);
  }
  // Set only when both mixtures are complete; models_loaded tests these pointers.
  speech_ = &speech_mix_;
  nonspeech_ = &nonspeech_mix_;
  return scom::ret_code(scom::ec::ok);
}

// Clears the decision but leaves scores_, the parameters and the output alone, which lets redecide
// replay the recording. A prev_end_ of -1 means no earlier segment.
void vad::reset_decision() {
  state_ = silence;
  cand_begin_ = pause_begin_ = 0;
  seg_begin_ = -1;
  prev_begin_ = prev_end_ = -1;
  prev_closed_ = false;
  split_frame_ = -1;
  unwritten_ = false;
  next_ = 0;
  ended_ = false;
  settled_ = 0;
}

int vad::init(const vad_param* param) {
  if (!param) return -1;
  param_ = *param;
  threshold_ = param->threshold;
  reset_decision();
  scores_.clear();
  return scom::ret_code(scom::ec::ok);
}

int vad::set_param(int code, int value) {
  switch (code) {
    case 0:
      // decide_frame compares with threshold_, so it is set along with the record: 150 becomes
      // 1.5. Frames already decided are not revisited.
      threshold_ = value / 100.0;
      param_.threshold = static_cast<float>(threshold_);
      break;
    case 1: param_.min_speech_length = value; break;
    case 2: param_.max_speech_needcombine = value; break;
    case 3: param_.margine_length = value; break;
    case 4: param_.min_pause = value; break;
    case 5: param_.max_pause = value; break;
    default: return scom::ret_code(scom::ec::invalid_arg);
  }
  return scom::ret_code(scom::ec::ok);
}

int vad::get_param(int code, int* out) {
  if (!out || code < 0 || code > 5) return scom::ret_code(scom::ec::invalid_arg);
  switch (code) {
    case 0: *out = static_cast<int>(threshold_ * 100.0); break;
    case 1: *out = param_.min_speech_length; break;
    case 2: *out = param_.max_speech_needcombine; break;
    case 3: *out = param_.margine_length; break;
    case 4: *out = param_.min_pause; break;
    default: *out = param_.max_pause; break;
  }
  return scom::ret_code(scom::ec::ok);
}

void vad::append(int begin, int end) {
  if (out_) out_->segments.emplace_back(begin, end);
}

// Returns true when a pause has just ended a segment. Separately, split_frame_ reports the final
// end of the previous segment, margin included, which step then writes.
bool vad::decide_frame(int a, float s) {
  const int margin = param_.margine_length;
  auto set_settled = [&](int v) {
    settled_ = v;
    if (out_) out_->settled_frame = v;
  };
  auto set_open = [&](int v) {
    if (out_) out_->open_begin = v;
  };
  if (s >= threshold_) {
    switch (state_) {
      case silence:
        cand_begin_ = a;
        state_ = speech_cand;
        break;
      case speech_cand:
        // With a minimum of 10, a candidate from frame 100 becomes speech at frame 110; one frame
        // below the threshold before that drops it.
        if (a - cand_begin_ < param_.min_speech_length) break;
        state_ = speech;
        seg_begin_ = cand_begin_;
        if (prev_end_ <= 0) {
          seg_begin_ = cand_begin_ > margin ? cand_begin_ - margin : 0;
          set_settled(seg_begin_ > 1 ? seg_begin_ - 1 : 0);
          set_open(seg_begin_);
        } else {
          // Once closed, prev_end_ already includes the margin, so it is added back to get the gap
          // from the pause start: closed at 225 with margin 25, a candidate at 300 gives 300 - 225
          // + 25 = 100.
          const int g = cand_begin_ - prev_end_ + (prev_closed_ ? margin : 0);
          if (g > 2 * margin) {
            if (!prev_closed_) {
              split_frame_ = prev_end_ + margin;
              if (out_) out_->closed_end = split_frame_;
              prev_closed_ = true;
            }
            seg_begin_ -= margin;
            set_settled(seg_begin_ - 1);
            set_open(seg_begin_);
          } else if (prev_closed_) {
            set_open(seg_begin_);
          } else {
            // The gap is too short for two full margins, so it is shared: a pause from 200 and
            // speech from 230 end the old segment at 215 and start the new one at 216.
            split_frame_ = prev_end_ + g / 2;
            seg_begin_ = split_frame_ + 1;
            prev_closed_ = true;
            set_open(seg_begin_);
          }
        }
        break;
      case pause_cand:
        state_ = speech;
        break;
      default:
        break;
    }
    return false;
  }
  switch (state_) {
    case speech:
      pause_begin_ = a;
      state_ = pause_cand;
      break;
    case speech_cand:
      state_ = silence;
      break;
    case silence:
      // Both margins now fit, so the old segment can be closed without waiting for more speech:
      // with prev_end_ 200 and margin 25 this happens at frame 251, with the end at 225.
      if (prev_end_ > 0 && !prev_closed_ && a - prev_end_ > 2 * margin) {
        split_frame_ = prev_end_ + margin;
        prev_closed_ = true;
        if (out_) out_->closed_end = split_frame_;
        set_settled(split_frame_);
      }
      if (prev_closed_ || prev_end_ == -1) {
        // Speech starting at the next frame could still reach back by the margin: at frame 100
        // with margin 25, a start at 101 reaches 76, so 75 is settled.
        const int d = a - margin;
        if (d < 0 || d > settled_) set_settled(std::max(d, 0));
      }
      break;
    case pause_cand: {
      const int p = a - pause_begin_;
      // Shorter pauses stay inside the segment. With the defaults a pause ends it after 70 frames,
      // or after 21 once more than 700 frames have passed since cand_begin_.
      if (p >= param_.max_pause || (p > param_.min_pause && a - cand_begin_ > param_.max_speech_needcombine)) {
        state_ = silence;
        prev_closed_ = false;
        // step reads the segment's begin from cand_begin_, so the value with its margin is handed
        // over there.
        cand_begin_ = seg_begin_;
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void vad::step(int a) {
  split_frame_ = -1;
  if (decide_frame(a, scores_[static_cast<std::size_t>(a)])) {
    prev_begin_ = cand_begin_;
    prev_end_ = pause_begin_;
    unwritten_ = true;
  }
  if (split_frame_ != -1) {
    prev_end_ = split_frame_;
    append(prev_begin_, split_frame_);
    unwritten_ = false;
  }
  if (state_ == speech && !unwritten_ && out_) out_->last_speech_frame = a;
}

void vad::end_of_input(int n) {
  if (state_ == speech || state_ == pause_cand) {
    // Speech running to the end stops at the last frame; in a pause candidate, pause_begin_
    // already marks the end.
    if (state_ == speech) pause_begin_ = n - 1;
    prev_begin_ = seg_begin_;
    prev_end_ = pause_begin_;
    state_ = silence;
    prev_closed_ = false;
  }
  if (prev_begin_ >= 0 && prev_end_ >= 0 && !prev_closed_) {
    // The margin is cut at the last frame: with n = 300 and margin 25, an end at 200 becomes 225
    // and one at 290 becomes 299.
    prev_end_ = n - prev_end_ > param_.margine_length ? prev_end_ + param_.margine_length : n - 1;
    append(prev_begin_, prev_end_);
    // Written once: a second end of input adds nothing.
    prev_closed_ = true;
    unwritten_ = false;
  }
  if (out_) {
    out_->open_begin = 0;
    out_->last_speech_frame = 0;
  }
}

void vad::run_pending() {
  const int n = static_cast<int>(scores_.size());
  for (; next_ < n; ++next_) step(next_);
  if (ended_) end_of_input(n);
}

int vad::input_data(const float* frame) {
  if (!models_loaded() || !frame) {
    log_error("vad_ns::vad::input_data called without models or frame");
    return scom::ret_code(scom::ec::fail);
  }
  scores_.push_back(score_frame(frame));
  run_pending();
  return scom::ret_code(scom::ec::ok);
}

int vad::finish() {
  if (!models_loaded()) {
    log_error("vad_ns::vad::finish called without models");
    return scom::ret_code(scom::ec::fail);
  }
  ended_ = true;
  run_pending();
  return scom::ret_code(scom::ec::ok);
}

int vad::redecide(const vad_param* param) {
  if (!models_loaded()) {
    log_error("vad_ns::vad::redecide called without models");
    return scom::ret_code(scom::ec::fail);
  }
  if (!param) return -1;
  param_ = *param;
  threshold_ = param->threshold;
  reset_decision();
  // The new parameters have been taken and the decision cleared even when there is nothing to
  // decide.
  if (scores_.empty()) return scom::ret_code(scom::ec::module_speech_exception);
  const int n = static_cast<int>(scores_.size());
  for (int a = 0; a < n; ++a) step(a);
  ended_ = true;
  step(n - 1);
  // Marks the kept scores as decided, so run_pending would go on only with newer frames.
  next_ = n;
  end_of_input(n);
  return scom::ret_code(scom::ec::ok);
}

}  // namespace vad_ns
