#pragma once
// Cepstral mean normalisation of MFCC frames: the 13 static values of every frame lose a mean,
// deltas and accelerations (+-2 frames, divisor 10, end frames replicated) are recomputed from the
// normalised values, and the finished frames go, in arrival order and each exactly once, into the
// output buffer.
//   offlineCMN: one mean over the whole recording (the fixed mean when set, else the frames').
//   onlineCMN: frames are written while audio still arrives, with the fixed mean one frame per
//     call, or with the caller's initial mean once the start window (50 frames) is full.
//   onlineCMN_prior: the initial mean weighs as 50 frames of speech against the first window.
// Owners call init before each recording, set input, output (and fixed_mean, start_window), call
// add_frame once per raw frame of the input buffer, then one of the normalisations. The
// normaliser takes no lock of its own: one owner, one thread.
#include <cstdint>
#include <vector>

#include "engine/data/feature_buffer.h"

namespace cmn_ns {

// One raw frame: pointers to its three groups, then the 39 values (13 per group).
struct cmn_frame {
  float* stat;
  float* delta;
  float* accel;
  float values[39];
};

class cmn {
 public:
  static constexpr int k_values = 13;

  cmn();
  virtual ~cmn();
  cmn(const cmn&) = delete;
  cmn& operator=(const cmn&) = delete;

  // Set by the owner.
  feature_buffer<float>* input = nullptr;   // the raw frames (13 x 3)
  feature_buffer<float>* output = nullptr;  // receives the finished frames
  const float* fixed_mean = nullptr;        // 13 values; null: none
  std::int32_t start_window = 50;

  // clear; sizes, start window 50, counters and the finished flag back; input, output and the
  // fixed mean null. The current mean keeps its values.
  void init();
  // Deletes every record still held and the computed mean. 0.
  int clear();
  // A new record whose statics are the first 13 values of frame. 0.
  int add_frame(const float* frame);
  bool offlineCMN();
  // last: the records to normalise up to (-1: all held).
  bool onlineCMN(int last, const float* initial_mean, bool final);
  bool onlineCMN_prior(bool final, const float* initial_mean);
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
  std::size_t records() const { return records_.size(); }

 private:
  cmn_frame* record(int i) const;
  void subtract(int from, int to, const float* mean);
  // Appends record i to the output buffer and deletes it (nothing when already written).
  void write_out(int i);
  void write_all();

  float* computed_mean_ = nullptr;
  std::vector<cmn_frame*> records_;
  std::int32_t values_ = k_values;
  std::int32_t streams_ = 3;
  std::int32_t normalised_ = 0;
  float current_mean_[k_values] = {};
  std::int32_t with_deltas_ = 0;
  std::int32_t with_accels_ = 0;
  bool finished_ = false;
};

}  // namespace cmn_ns
