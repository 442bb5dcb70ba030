/*
 * Keeps recent frames in a ring and computes each one's regression slopes as soon as enough later
 * frames have arrived. Four positions share the ring modulo r_: write_ leads, delta_due_ follows
 * by the delta window, accel_due_ follows that by the acceleration window, and oldest_ marks the
 * earliest frame still kept as history. push_frame moves them on and emits at most one frame;
 * flush drains the rest and returns them to 0. init derives the sizes first because alloc reads
 * them.
 */
#include "engine/speech/frontend/param_buffer.h"

#include <cstddef>
#include <cstring>

#include "engine/framework/ret_code.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/frontend/mfcc_cfg.h"

namespace mfcc_ns {

param_buffer::~param_buffer() { release(); }

int param_buffer::init(const mfcc_cfg* cfg, int set) {
  if (cfg) {
    if (set == 0) {
      s_ = cfg->NUMCEPS;
      dw_ = cfg->DELTAWINDOW;
      aw_ = cfg->ACCELERATEWINDOW;
    } else if (set == 1) {
      s_ = cfg->FTBKNUMCEPS;
      dw_ = cfg->FTBKDELTAWINDOW;
      aw_ = cfg->FTBKACCELERATEWINDOW;
    } else {
      return scom::ret_code(scom::ec::fail);
    }
  }
  d_ = 3 * (s_ + 1);
  r_ = 2 * dw_ + 2 * aw_ + 1;
  int sd = 0;
  for (int j = 1; j <= dw_; ++j) sd += j * j;
  // The divisor is twice the sum of the squared distances: a window of 2 gives 2 * (1 + 4) = 10.
  nd_ = static_cast<float>(2 * sd);
  int sa = 0;
  for (int j = 1; j <= aw_; ++j) sa += j * j;
  na_ = static_cast<float>(2 * sa);
  reset();
  return alloc();
}

int param_buffer::alloc() {
  release();
  if (r_ < 1 || d_ < 3) return scom::ret_code(scom::ec::alloc_failed);
  // Rounding the records up to 16 bytes keeps the vectors behind them aligned as well: nine
  // records of 24 bytes take 216, hence 224.
  const std::size_t head = (static_cast<std::size_t>(r_) * sizeof(frame_record) + 15) / 16 * 16;
  const std::size_t bytes = head + static_cast<std::size_t>(r_) * d_ * sizeof(float);
  auto* block = aligned_alloc16<unsigned char>(bytes);
  if (!block) return scom::ret_code(scom::ec::alloc_failed);
  ring_ = reinterpret_cast<frame_record*>(block);
  auto* vectors = reinterpret_cast<float*>(block + head);
  const int per = s_ + 1;
  for (int i = 0; i < r_; ++i) {
    float* v = vectors + static_cast<std::size_t>(i) * d_;
    ring_[i] = frame_record{v, v + per, v + 2 * per};
  }
  ring_r_ = r_;
  ring_d_ = d_;
  return scom::ret_code(scom::ec::ok);
}

void param_buffer::release() {
  auto* block = reinterpret_cast<unsigned char*>(ring_);
  aligned_free(block);
  ring_ = nullptr;
  ring_r_ = ring_d_ = 0;
}

int param_buffer::set_value(int code, int value) {
  // A window below 1, or one the allocated ring cannot hold, and a width beyond the allocated
  // vectors are refused: the ring is never resized here.
  const bool allocated = ring_ != nullptr;
  switch (code) {
    case 0:
    case 1: {
      const int dw = code == 0 ? value : dw_;
      const int aw = code == 1 ? value : aw_;
      // With nine slots and both windows at 2, a 3 for either needs 11 slots and is refused.
      if (value < 1 || (allocated && 2 * dw + 2 * aw + 1 > ring_r_)) return scom::ret_code(scom::ec::invalid_arg);
      (code == 0 ? dw_ : aw_) = value;
      return scom::ret_code(scom::ec::ok);
    }
    case 3:
      if (value < 0 || (allocated && 3 * value + 3 > ring_d_)) return scom::ret_code(scom::ec::invalid_arg);
      s_ = value;
      d_ = 3 * value + 3;
      return scom::ret_code(scom::ec::ok);
    default: return scom::ret_code(scom::ec::invalid_arg);
  }
}

int param_buffer::get_value(int code, int* out) const {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  switch (code) {
    case 0: *out = dw_; return scom::ret_code(scom::ec::ok);
    case 1: *out = aw_; return scom::ret_code(scom::ec::ok);
    case 3: *out = s_; return scom::ret_code(scom::ec::ok);
    default: return scom::ret_code(scom::ec::invalid_arg);
  }
}

void param_buffer::reset() { oldest_ = write_ = delta_due_ = accel_due_ = 0; }

void param_buffer::regress(int c, int from, int to, int win, float div, int last) {
  const int per = s_ + 1;
  float* out = ring_[c].stat + to * per;
  for (int q = 0; q < per; ++q) {
    float sum = 0.0f;
    for (int j = 1; j <= win; ++j) {
      int fwd = wrap(c + j);
      // wrap(last - c) is how many frames follow c, and a larger j reads the last one: with nine
      // slots, c = 8 and last = 1 leave two, so j = 3 uses slot 1.
      if (last >= 0 && wrap(last - c) < j) fwd = last;
      int back = wrap(c - j);
      if (wrap(c - oldest_) < j) back = oldest_;
      sum += static_cast<float>(j) * (ring_[fwd].stat[from * per + q] - ring_[back].stat[from * per + q]);
    }
    out[q] = sum / div;
  }
}

// The record points into the ring, so the receiver must copy what it keeps: later pushes overwrite
// the slot.
void param_buffer::emit(int slot) {
  if (callback_) callback_(&ring_[slot], owner_);
}

int param_buffer::push_frame(const float* statics) {
  if (!ring_ || !statics || r_ > ring_r_ || d_ > ring_d_) return scom::ret_code(scom::ec::ok);
  std::memcpy(ring_[write_].stat, statics, sizeof(float) * static_cast<std::size_t>(s_ + 1));
  bool delta_done = false;
  if (wrap(delta_due_ + dw_) == write_) {
    regress(delta_due_, 0, 1, dw_, nd_, -1);
    delta_done = true;
    // delta_due_ must still name the slot just finished, so it moves on only below. With both
    // windows at 2 the third push completes the first delta and the fifth the first acceleration.
    if (wrap(accel_due_ + aw_) == delta_due_) {
      regress(accel_due_, 1, 2, aw_, na_, -1);
      emit(accel_due_);
      accel_due_ = wrap(accel_due_ + 1);
    }
  }
  // Frames up to aw_ behind the next acceleration stay as its history.
  if (wrap(accel_due_ - oldest_) > aw_) oldest_ = wrap(oldest_ + 1);
  if (delta_done) delta_due_ = wrap(delta_due_ + 1);
  write_ = wrap(write_ + 1);
  return scom::ret_code(scom::ec::ok);
}

int param_buffer::flush() {
  if (ring_ && r_ <= ring_r_ && d_ <= ring_d_) {
    const int last = wrap(write_ - 1);
    // All deltas come first, since an acceleration reads deltas up to aw_ frames ahead. With no
    // frame pushed the positions are equal and both loops are skipped.
    while (delta_due_ != write_) {
      regress(delta_due_, 0, 1, dw_, nd_, last);
      delta_due_ = wrap(delta_due_ + 1);
    }
    while (accel_due_ != write_) {
      regress(accel_due_, 1, 2, aw_, na_, last);
      emit(accel_due_);
      accel_due_ = wrap(accel_due_ + 1);
    }
  }
  reset();
  return scom::ret_code(scom::ec::ok);
}

}  // namespace mfcc_ns
