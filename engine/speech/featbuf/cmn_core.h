#pragma once
// What the cepstral and the filter-bank mean normalisers share, over the number of static values
// of a frame (13 cepstra with C0, or 40 filter-bank channels): the held frame records, the mean
// off the statics, deltas and accelerations (+-2 frames, divisor 10, end frames replicated) from
// the normalised values, and the online normalisation that writes frames while audio still
// arrives. Finished frames go, in arrival order and each exactly once, to the output buffer (one
// frame of 3 x N values each).
//
// Online normalisation (online_step): with a fixed mean (set by the owner) at most one more frame
// per call loses that mean; without one, nothing is written until the start window (50 frames)
// is full, then the caller's initial mean is taken off every frame due. A final call writes every
// frame still held. The normaliser takes no lock of its own: one owner, one thread.
#include <cstdint>
#include <vector>

#include "engine/data/feature_buffer.h"

namespace cmn_ns {

// One raw frame: pointers to its three groups, then the 3 x N values.
template <int N>
struct cmn_record {
  float* stat;
  float* delta;
  float* accel;
  float values[3 * N];
};

// A reader of one whole frame per step, closed when the scope ends.
class scoped_frame_reader {
 public:
  scoped_frame_reader(feature_buffer<float>* buf, const char* name)
      : buf_(buf), r_(buf ? buf->reader_by_kind(feature_buffer<float>::k_frame_reader, name) : nullptr) {}
  ~scoped_frame_reader() {
    if (r_) buf_->close_reader(&r_);
  }
  scoped_frame_reader(const scoped_frame_reader&) = delete;
  scoped_frame_reader& operator=(const scoped_frame_reader&) = delete;
  data_buffer<float>::reader* get() const { return r_; }

 private:
  feature_buffer<float>* buf_;
  data_buffer<float>::reader* r_;
};

template <int N>
class cmn_core {
 public:
  static constexpr int k_values = N;
  using record_t = cmn_record<N>;

  cmn_core() = default;
  virtual ~cmn_core();
  cmn_core(const cmn_core&) = delete;
  cmn_core& operator=(const cmn_core&) = delete;

  // Set by the owner.
  feature_buffer<float>* input = nullptr;   // the raw frames (N x 3)
  feature_buffer<float>* output = nullptr;  // receives the finished frames
  const float* fixed_mean = nullptr;        // N values; null: none
  std::int32_t start_window = 50;

  // Deletes every record still held and the computed mean. 0.
  int clear();
  // A new record whose statics are the first N values of frame. 0.
  int add_frame(const float* frame);
  // The online normalisation up to last (-1: all held records) with the caller's initial mean.
  bool online_step(int last, const float* initial_mean, bool final);
  // Deltas (stream 1) or accelerations (stream 2) of the held records up to n (n - 2 or n - 4
  // when not final), then, for stream 2, writes the records no later frame needs.
  void calc_delta(int stream, int n, bool final);
  void calc_deltas(int n, bool final);
  // The current mean off the statics of records from .. to - 1; frames normalised := to.
  void sub_mean(int from, int to);

  const float* computed_mean() const { return computed_mean_; }
  const float* current_mean() const { return current_mean_; }
  int frames_normalised() const { return normalised_; }
  bool finished() const { return finished_; }
  // Records made so far (written ones included).
  std::size_t records() const { return records_.size(); }

 protected:
  // Counters, flags and the buffers back, the records and computed mean deleted; the current
  // mean keeps its values.
  void reset_state();
  record_t* record(int i) const;
  void subtract(int from, int to, const float* mean);
  // Appends record i to the output buffer and deletes it (nothing when already written).
  void write_out(int i);
  void write_all();

  float* computed_mean_ = nullptr;
  std::vector<record_t*> records_;
  std::int32_t streams_ = 3;
  std::int32_t normalised_ = 0;
  float current_mean_[N] = {};
  std::int32_t with_deltas_ = 0;
  std::int32_t with_accels_ = 0;
  bool finished_ = false;
};

extern template class cmn_core<13>;
extern template class cmn_core<40>;

}  // namespace cmn_ns
