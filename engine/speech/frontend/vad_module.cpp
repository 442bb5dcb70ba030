#include "engine/speech/frontend/vad_module.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vad_ns {

int CVadModule::init() {
  try {
    ring_.assign(ring_samples, 0);
    energies_.assign(ring_frames, 0.0f);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  silence_frames_ = 0;
  in_utterance_ = false;
  return reset();
}

int CVadModule::release() {
  ring_ = {};
  energies_ = {};
  held_ = {};
  held_used_ = 0;
  return 0;
}

int CVadModule::reset() {
  held_ = {};
  held_used_ = 0;
  start_state();
  return 0;
}

void CVadModule::start_state() {
  keep_pos_ = write_pos_ = energy_pos_ = 0;
  frame_count_ = cur_frame_ = boundary_ = 0;
  mean_ = lo_ = hi_ = s1_ = s2_ = 0.0f;
  std::fill(std::begin(sums_), std::end(sums_), 0.0f);
  std::fill(std::begin(thr_), std::end(thr_), 0.0f);
  count_ = count_good_ = 0;
  estimated_ = false;
  decided_since_estimate_ = 0;
  reset_classifier();
  emitting_ = segment_open_ = closing_ = false;
  rise_frame_ = onset_frame_ = fall_frame_ = end_frame_ = -1;
}

void CVadModule::reset_classifier() {
  state_ = prev_state_ = 1;
  code_ = 0;
  loud_ = false;
}

void CVadModule::ring_write(vadet_store* s, const std::int16_t* x, std::int64_t n) {
  if (n <= 0) return;
  if (write_pos_ > 0 && write_pos_ % ring_samples == 0) push_noise_piece(s);
  for (std::int64_t i = 0; i < n; ++i) ring_[static_cast<std::size_t>((write_pos_ + i) % ring_samples)] = x[i];
  write_pos_ += n;
}

void CVadModule::refill_ring(vadet_store* s) {
  const std::int64_t pending = static_cast<std::int64_t>(held_.size() - held_used_);
  const std::int64_t free = keep_pos_ + ring_samples - write_pos_;
  const std::int64_t n = std::min(pending, std::max<std::int64_t>(free, 0));
  ring_write(s, held_.data() + held_used_, n);
  held_used_ += static_cast<std::size_t>(n);
  if (held_used_ == held_.size()) {
    held_.clear();
    held_used_ = 0;
  }
}

void CVadModule::compute_energies() {
  if (write_pos_ - energy_pos_ < frame_len) return;
  double sum = 0.0;
  for (std::int64_t p = energy_pos_; p < write_pos_; ++p) sum += ring_[static_cast<std::size_t>(p % ring_samples)];
  const double m = sum / static_cast<double>(write_pos_ - energy_pos_);
  std::int64_t p = energy_pos_;
  for (; p + frame_len <= write_pos_; p += frame_shift) {
    double e = 0.0;
    for (int i = 0; i < frame_len; ++i) {
      const double d = ring_[static_cast<std::size_t>((p + i) % ring_samples)] - m;
      e += d * d;
    }
    energies_[static_cast<std::size_t>(frame_count_ % ring_frames)] = static_cast<float>(10.0 * std::log10(e + 500000.0));
    ++frame_count_;
  }
  // A partial frame waits for the samples of the next block.
  energy_pos_ = p;
}

void CVadModule::estimate_levels() {
  const int n = window_frames;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += energy(boundary_ + i);
  const float m = sum / n;
  float var = 0.0f, dev = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = energy(boundary_ + i) - m;
    var += d * d;
    dev += std::fabs(d);
  }
  const float sigma = std::sqrt(var / n);
  const float s1 = dev / (n * sigma);  // inf or nan for a flat window: neither test below holds
  float lo = m - 0.1f, hi = m + 0.1f, s2 = 0.0f;
  for (int pass = 0; pass <= max_passes; ++pass) {
    float lsum = 0.0f, hsum = 0.0f;
    int lcount = 0, hcount = 0;
    s2 = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float e = energy(boundary_ + i);
      if (std::fabs(e - hi) <= std::fabs(e - lo)) {
        hsum += e;
        ++hcount;
        s2 += std::fabs(e - hi);
      } else {
        lsum += e;
        ++lcount;
        s2 += std::fabs(e - lo);
      }
    }
    const float nlo = lcount ? lsum / lcount : m;
    const float nhi = hcount ? hsum / hcount : m;
    const bool still = std::fabs(nlo - lo) <= 0.00001f && std::fabs(nhi - hi) <= 0.00001f;
    lo = nlo;
    hi = nhi;
    if (still) break;
  }
  s2 = s2 / (n * sigma);
  mean_ = m;
  lo_ = lo;
  hi_ = hi;
  s1_ = s1;
  s2_ = s2;
  // Thresholds: onset, speech, drop, loud.
  if (s1 < s2 + gain_margin && hi - lo < narrow_gap_db) {
    const float t[4] = {m + 5, m + 8, m + 6, m + 10};
    for (int i = 0; i < 4; ++i) {
      thr_[i] = t[i];
      sums_[i] += t[i];
    }
    ++count_;
    ++count_good_;
  } else if (s1 > s2 + gain_margin && hi - lo > wide_gap_db) {
    const float d = hi - lo;
    const float t[4] = {lo + 0.1f * d, lo + 0.3f * d, lo + 0.2f * d, lo + 0.6f * d};
    for (int i = 0; i < 4; ++i) sums_[i] += t[i];
    ++count_;
    ++count_good_;
    for (int i = 0; i < 4; ++i) thr_[i] = sums_[i] / count_good_;
  } else if (count_ > 0 && count_good_ > 0) {
    for (int i = 0; i < 4; ++i) thr_[i] = sums_[i] / count_good_;
  } else {
    const float base = lo + 0.2f * (hi - lo) < m ? lo : m;
    const float t[4] = {base + 1, base + 3, base + 2, base + 6};
    std::copy(t, t + 4, thr_);
    ++count_;
  }
  estimated_ = true;
  decided_since_estimate_ = 0;
}

int CVadModule::classify_frame(float e) {
  if (e >= thr_[loud]) loud_ = true;
  int next = state_;
  switch (state_) {
    case 1: next = e >= thr_[onset] ? 2 : 1; break;
    case 2: next = e >= thr_[speech] ? 3 : (e < thr_[onset] ? 1 : 2); break;
    case 3: next = e >= thr_[speech] ? 3 : 4; break;
    case 4: next = e >= thr_[speech] ? 3 : (e < thr_[drop] ? 1 : 4); break;
    default: next = 1; break;
  }
  prev_state_ = state_;
  state_ = next;
  code_ = 10 * prev_state_ + next;
  return code_;
}

void CVadModule::set_boundary(std::int64_t b) {
  boundary_ = b;
  keep_pos_ = b * frame_shift;
}

bool CVadModule::accepted(std::int64_t c, std::int64_t from) const { return c - from >= min_speech_frames && loud_; }

void CVadModule::emit_piece(vadet_store* s, std::int64_t first, std::int64_t last, int kind) {
  const std::int64_t len = (last - first) * frame_shift + frame_len;
  const std::int64_t b = first * frame_shift;
  speech_piece piece;
  piece.samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(len, 0)));
  for (std::int64_t i = 0; i < len; ++i) piece.samples[static_cast<std::size_t>(i)] = ring_[static_cast<std::size_t>((b + i) % ring_samples)];
  piece.length = static_cast<std::int32_t>(len);
  piece.begin = static_cast<std::int32_t>(b);
  piece.end = static_cast<std::int32_t>(b + len);
  piece.kind = kind;
  s->speech.push_back(std::move(piece));

  auto& pairs = s->endpoints;
  const auto pb = static_cast<std::int32_t>(b), pe = static_cast<std::int32_t>(b + len);
  if (pairs.empty()) {
    if (b > 400) {
      pairs.emplace_back(0, 400);
      pairs.emplace_back(pb, pe);
    } else {
      pairs.emplace_back(pb, pe);
    }
  } else if (pairs.back().second == pb) {
    pairs.back().second = pe;
  } else {
    pairs.emplace_back(pb, pe);
  }
  if (pairs.size() == 2) {
    const std::int32_t a = pairs[0].second, gap_end = pairs[1].first;
    if (gap_end > a) s->nonspeech.push_back(nonspeech_piece{gap_end - a});
    pairs.erase(pairs.begin());
  }
}

void CVadModule::push_noise_piece(vadet_store* s) {
  if (s->endpoints.empty() && write_pos_ > 0) s->nonspeech.push_back(nonspeech_piece{400});
}

void CVadModule::close_utterance(vadet_store* s) {
  emit_piece(s, boundary_, std::min(boundary_ + tail_frames, frame_count_), 3);
  in_utterance_ = false;
  silence_frames_ = 0;
  closing_ = false;
  ++cur_frame_;
  set_boundary(cur_frame_);
}

void CVadModule::decide(vadet_store* s, int code) {
  const std::int64_t c = cur_frame_;
  // Starts (or continues) an utterance with the accepted run ending at `to`.
  auto open_run = [&](std::int64_t to) {
    if (closing_) {
      emit_piece(s, boundary_, to, 1);
    } else {
      emit_piece(s, std::max(onset_frame_ - lead_frames, boundary_), to, 2);
      in_utterance_ = true;
      silence_frames_ = 0;
    }
  };
  switch (code) {
    case 12: rise_frame_ = c; [[fallthrough]];
    case 11:
    case 21:
    case 22:
      if (closing_) {
        if (c - boundary_ >= close_wait) close_utterance(s);
        else ++cur_frame_;
      } else {
        ++cur_frame_;
        set_boundary(std::max(boundary_, cur_frame_ - lead_frames));
      }
      break;
    case 23:
      onset_frame_ = c - rise_frame_ <= confirm_gap ? rise_frame_ : c;
      ++cur_frame_;
      break;
    case 43:
      if (segment_open_) {
        emit_piece(s, fall_frame_, c, 1);
        ++cur_frame_;
        emitting_ = segment_open_ = true;
        set_boundary(cur_frame_);
        break;
      }
      emitting_ = false;
      [[fallthrough]];
    case 33:
      if (emitting_) {
        emit_piece(s, c, c, 1);
        ++cur_frame_;
        segment_open_ = true;
        set_boundary(cur_frame_);
      } else if (accepted(c, onset_frame_)) {
        open_run(c);
        ++cur_frame_;
        emitting_ = segment_open_ = true;
        set_boundary(cur_frame_);
      } else {
        ++cur_frame_;
      }
      break;
    case 34:
      fall_frame_ = c;
      emitting_ = false;
      ++cur_frame_;
      break;
    case 44: ++cur_frame_; break;
    case 41:
      if (segment_open_) {
        if (c - fall_frame_ > confirm_gap) {
          emit_piece(s, fall_frame_, fall_frame_, 1);
          set_boundary(fall_frame_ + 1);
        } else {
          emit_piece(s, fall_frame_, c, 1);
          set_boundary(c + 1);
        }
        ++cur_frame_;
        emitting_ = segment_open_ = false;
        closing_ = true;
      } else {
        end_frame_ = c - fall_frame_ > min_speech_frames ? fall_frame_ : c;
        if (accepted(end_frame_, onset_frame_)) {
          open_run(end_frame_);
          ++cur_frame_;
          set_boundary(cur_frame_);
          closing_ = true;
          emitting_ = segment_open_ = false;
        } else if (closing_) {
          if (end_frame_ - boundary_ >= close_wait) close_utterance(s);
          else ++cur_frame_;
        } else {
          ++cur_frame_;
          set_boundary(std::max(boundary_, cur_frame_ - lead_frames));
          emitting_ = segment_open_ = false;
        }
      }
      reset_classifier();
      break;
    default: ++cur_frame_; break;
  }
}

int CVadModule::process(vadet_store* s) {
  if (!s) return 0;
  // Samples still held from earlier blocks come first.
  held_.insert(held_.end(), s->pending.begin(), s->pending.end());
  s->pending.clear();
  refill_ring(s);
  compute_energies();
  decided_since_estimate_ = 0;
  bool block_end_piece = true;
  while (cur_frame_ != frame_count_) {
    if (frame_count_ - boundary_ < window_frames) {
      if (cur_frame_ < 400) block_end_piece = false;
      break;
    }
    if (!estimated_ || decided_since_estimate_ >= reestimate_frames) estimate_levels();
    const int code = classify_frame(energy(cur_frame_));
    if (!in_utterance_) ++silence_frames_;
    decide(s, code);
    if (frame_count_ - boundary_ < refill_frames && held_samples() > 0) {
      refill_ring(s);
      compute_energies();
    }
    if (cur_frame_ == frame_count_) {
      if (held_samples() == 0) break;
      refill_ring(s);
      compute_energies();
    }
    ++decided_since_estimate_;
  }
  if (block_end_piece) push_noise_piece(s);
  return 0;
}

}  // namespace vad_ns
