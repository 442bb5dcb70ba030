#include "engine/speech/featbuf/cmn.h"

#include <algorithm>
#include <cstring>

namespace cmn_ns {

cmn::cmn() { init(); }

cmn::~cmn() = default;

void cmn::init() { reset_state(); }

bool cmn::offlineCMN() {
  scoped_frame_reader r(input, "offlineCMN");
  int n = r.get() ? static_cast<int>(r.get()->frames_available()) : 0;
  if (fixed_mean) {
    std::memcpy(current_mean_, fixed_mean, sizeof current_mean_);
  } else {
    delete[] computed_mean_;
    computed_mean_ = new float[k_values]();
    // Over no frame the computed mean stays zero (and nothing is normalised below).
    for (int i = 0; i < n; ++i) {
      if (r.get()->fetch() != 0) {
        n = i;
        break;
      }
      const float* frame = r.get()->frame();
      for (int q = 0; q < k_values; ++q) computed_mean_[q] += frame[q];
      r.get()->advance();
    }
    if (n > 0)
      for (int q = 0; q < k_values; ++q) computed_mean_[q] /= static_cast<float>(n);
    std::memcpy(current_mean_, computed_mean_, sizeof current_mean_);
  }
  subtract(0, n, current_mean_);
  if (n > 1) {
    calc_delta(1, n, true);
    calc_delta(2, n, true);
  }
  write_all();
  return true;
}

bool cmn::onlineCMN_prior(bool final, const float* initial_mean) {
  const int h = static_cast<int>(records_.size());
  const int w = start_window;
  if (h < w && !final) return false;
  if (finished_) return true;
  if (!final && h == normalised_) return false;
  scoped_frame_reader r(output, "onlineCMN");
  const int last = normalised_ > w ? normalised_ : std::min(w, h);
  if (normalised_ < last && initial_mean) {
    float sum[k_values];
    for (int q = 0; q < k_values; ++q) sum[q] = initial_mean[q] * static_cast<float>(normalised_ + 50);
    for (int i = normalised_; i < last; ++i)
      if (const cmn_frame* f = record(i))
        for (int q = 0; q < k_values; ++q) sum[q] += f->stat[q];
    for (int q = 0; q < k_values; ++q) current_mean_[q] = sum[q] / static_cast<float>(last + 50);
    subtract(normalised_, last, current_mean_);
    normalised_ = last;
  }
  sub_mean(last, h);
  if (h > 1) {
    calc_delta(1, h, final);
    calc_delta(2, h, final);
  }
  if (final) write_all();
  return true;
}

}  // namespace cmn_ns
