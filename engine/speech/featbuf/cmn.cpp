#include "engine/speech/featbuf/cmn.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace cmn_ns {

namespace {

using reader = data_buffer<float>::reader;

// A reader of one whole frame per step, closed when the scope ends.
class scoped_reader {
 public:
  scoped_reader(feature_buffer<float>* buf, const char* name)
      : buf_(buf), r_(buf ? buf->reader_by_kind(feature_buffer<float>::k_frame_reader, name) : nullptr) {}
  ~scoped_reader() {
    if (r_) buf_->close_reader(&r_);
  }
  scoped_reader(const scoped_reader&) = delete;
  scoped_reader& operator=(const scoped_reader&) = delete;
  reader* get() const { return r_; }

 private:
  feature_buffer<float>* buf_;
  reader* r_;
};

}  // namespace

cmn::cmn() { init(); }

cmn::~cmn() { clear(); }

void cmn::init() {
  clear();
  values_ = k_values;
  streams_ = 3;
  start_window = 50;
  normalised_ = with_deltas_ = with_accels_ = 0;
  finished_ = false;
  input = output = nullptr;
  fixed_mean = nullptr;
}

int cmn::clear() {
  for (cmn_frame*& f : records_) {
    delete f;
    f = nullptr;
  }
  records_.clear();
  delete[] computed_mean_;
  computed_mean_ = nullptr;
  return 0;
}

int cmn::add_frame(const float* frame) {
  if (!frame) return 0;
  auto* f = new cmn_frame;
  std::memset(f->values, 0, sizeof f->values);
  std::memcpy(f->values, frame, sizeof(float) * k_values);
  f->stat = f->values;
  f->delta = f->values + k_values;
  f->accel = f->values + 2 * k_values;
  records_.push_back(f);
  return 0;
}

cmn_frame* cmn::record(int i) const {
  return i >= 0 && i < static_cast<int>(records_.size()) ? records_[static_cast<std::size_t>(i)] : nullptr;
}

void cmn::subtract(int from, int to, const float* mean) {
  for (int i = std::max(from, 0); i < to; ++i) {
    cmn_frame* f = record(i);
    if (!f) continue;
    for (int q = 0; q < k_values; ++q) f->stat[q] -= mean[q];
  }
}

void cmn::sub_mean(int from, int to) {
  subtract(from, to, current_mean_);
  normalised_ = to;
}

void cmn::write_out(int i) {
  cmn_frame* f = record(i);
  if (!f) return;
  if (output) output->write(f->values, sizeof f->values);
  delete f;
  records_[static_cast<std::size_t>(i)] = nullptr;
}

void cmn::write_all() {
  for (int i = 0; i < static_cast<int>(records_.size()); ++i) write_out(i);
  finished_ = true;
}

bool cmn::offlineCMN() {
  scoped_reader r(input, "offlineCMN");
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

void cmn::calc_delta(int stream, int n, bool final) {
  if (stream != 1 && stream != 2) return;
  std::unique_lock<std::recursive_mutex> lock;
  if (output) lock = std::unique_lock<std::recursive_mutex>(output->mutex());
  scoped_reader r(output, "for_cmn_delta");
  if (!r.get()) return;
  n = std::min(n, static_cast<int>(records_.size()));
  const int last = final ? n : (stream == 1 ? n - 2 : n - 4);
  int& done = stream == 1 ? with_deltas_ : with_accels_;
  for (int i = std::max(done, 0); i < last; ++i) {
    cmn_frame* f = record(i);
    if (!f) continue;
    for (int q = 0; q < k_values; ++q) {
      float t = 0.0f;
      bool held = true;
      for (int k = 1; k <= 2 && held; ++k) {
        const cmn_frame* ahead = record(std::min(i + k, n - 1));
        const cmn_frame* behind = record(std::max(i - k, 0));
        if (!ahead || !behind) {
          held = false;  // a frame already written out is never read again
          break;
        }
        t += static_cast<float>(k) * (ahead->values[(stream - 1) * k_values + q] - behind->values[(stream - 1) * k_values + q]);
      }
      if (held) f->values[stream * k_values + q] = t / 10.0f;
    }
  }
  if (last > done) done = last;
  if (stream == 2 && last >= 3)
    for (int i = 0; i <= last - 3; ++i) write_out(i);
}

void cmn::calc_deltas(int n, bool final) {
  for (int s = 1; s < streams_; ++s)
    if (n > 1) calc_delta(s, n, final);
}

bool cmn::onlineCMN(int last, const float* initial_mean, bool final) {
  const int h = static_cast<int>(records_.size());
  if (last < 0 || last > h) last = h;
  if (finished_) return true;
  if (!final && h == normalised_) return false;
  scoped_reader r(output, "onlineCMN");
  if (fixed_mean) {
    if (!final) last = std::min(last, normalised_ + 1);
    subtract(normalised_, last, fixed_mean);
    if (last >= 5) calc_deltas(last, final);
    normalised_ = std::max(normalised_, last);
  } else {
    const int w = start_window;
    const int c = normalised_ > w ? normalised_ : std::min(last, w);
    if (!final && last < w) return false;
    if (normalised_ < c && initial_mean) {
      subtract(normalised_, c, initial_mean);
      std::memcpy(current_mean_, initial_mean, sizeof current_mean_);
      normalised_ = c;
    }
    sub_mean(c, last);
    calc_deltas(last, final);
  }
  if (final) write_all();
  return true;
}

bool cmn::onlineCMN_prior(bool final, const float* initial_mean) {
  const int h = static_cast<int>(records_.size());
  const int w = start_window;
  if (h < w && !final) return false;
  if (finished_) return true;
  if (!final && h == normalised_) return false;
  scoped_reader r(output, "onlineCMN");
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
