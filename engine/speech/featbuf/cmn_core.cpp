#include "engine/speech/featbuf/cmn_core.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/base/mutex.h"

namespace cmn_ns {

template <int N>
cmn_core<N>::~cmn_core() {
  clear();
}

template <int N>
void cmn_core<N>::reset_state() {
  clear();
  streams_ = 3;
  start_window = 50;
  normalised_ = with_deltas_ = with_accels_ = 0;
  finished_ = false;
  input = output = nullptr;
  fixed_mean = nullptr;
}

template <int N>
int cmn_core<N>::clear() {
  for (record_t*& f : records_) {
    delete f;
    f = nullptr;
  }
  records_.clear();
  delete[] computed_mean_;
  computed_mean_ = nullptr;
  return 0;
}

template <int N>
int cmn_core<N>::add_frame(const float* frame) {
  if (!frame) return 0;
  auto* f = new record_t;
  std::memset(f->values, 0, sizeof f->values);
  std::memcpy(f->values, frame, sizeof(float) * N);
  f->stat = f->values;
  f->delta = f->values + N;
  f->accel = f->values + 2 * N;
  records_.push_back(f);
  return 0;
}

template <int N>
typename cmn_core<N>::record_t* cmn_core<N>::record(int i) const {
  return i >= 0 && i < static_cast<int>(records_.size()) ? records_[static_cast<std::size_t>(i)] : nullptr;
}

template <int N>
void cmn_core<N>::subtract(int from, int to, const float* mean) {
  for (int i = std::max(from, 0); i < to; ++i) {
    record_t* f = record(i);
    if (!f) continue;
    for (int q = 0; q < N; ++q) f->stat[q] -= mean[q];
  }
}

template <int N>
void cmn_core<N>::sub_mean(int from, int to) {
  subtract(from, to, current_mean_);
  normalised_ = to;
}

template <int N>
void cmn_core<N>::write_out(int i) {
  record_t* f = record(i);
  if (!f) return;
  if (output) output->write(f->values, sizeof f->values);
  delete f;
  records_[static_cast<std::size_t>(i)] = nullptr;
}

template <int N>
void cmn_core<N>::write_all() {
  for (int i = 0; i < static_cast<int>(records_.size()); ++i) write_out(i);
  finished_ = true;
}

template <int N>
void cmn_core<N>::calc_delta(int stream, int n, bool final) {
  if (stream != 1 && stream != 2) return;
  std::optional<vek::RecursiveMutexLock> lock;  // held only when there is an output buffer
  if (output) lock.emplace(output->mutex());
  scoped_frame_reader r(output, "for_cmn_delta");
  if (!r.get()) return;
  n = std::min(n, static_cast<int>(records_.size()));
  const int last = final ? n : (stream == 1 ? n - 2 : n - 4);
  int& done = stream == 1 ? with_deltas_ : with_accels_;
  for (int i = std::max(done, 0); i < last; ++i) {
    record_t* f = record(i);
    if (!f) continue;
    for (int q = 0; q < N; ++q) {
      float t = 0.0f;
      bool held = true;
      for (int k = 1; k <= 2 && held; ++k) {
        const record_t* ahead = record(std::min(i + k, n - 1));
        const record_t* behind = record(std::max(i - k, 0));
        if (!ahead || !behind) {
          held = false;  // a frame already written out is never read again
          break;
        }
        t += static_cast<float>(k) * (ahead->values[(stream - 1) * N + q] - behind->values[(stream - 1) * N + q]);
      }
      if (held) f->values[stream * N + q] = t / 10.0f;
    }
  }
  if (last > done) done = last;
  if (stream == 2 && last >= 3)
    for (int i = 0; i <= last - 3; ++i) write_out(i);
}

template <int N>
void cmn_core<N>::calc_deltas(int n, bool final) {
  for (int s = 1; s < streams_; ++s)
    if (n > 1) calc_delta(s, n, final);
}

template <int N>
bool cmn_core<N>::online_step(int last, const float* initial_mean, bool final) {
  const int h = static_cast<int>(records_.size());
  if (last < 0 || last > h) last = h;
  if (finished_) return true;
  if (!final && h == normalised_) return false;
  scoped_frame_reader r(output, "onlineCMN");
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

template class cmn_core<13>;
template class cmn_core<40>;

}  // namespace cmn_ns
