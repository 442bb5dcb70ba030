#pragma once
// The pitch tracker of the speech module: one fundamental-frequency value per 10 ms of 16 kHz
// speech by the autocorrelation method. Every 550-sample analysis frame (one every 160 samples)
// is Hanning-windowed and mean-removed; its autocorrelation, divided by the window's, gives up to
// 14 voiced candidates (lags 1-184, about 86.5-16000 Hz) beside the unvoiced one; at the end of
// the input a dynamic-programming search picks one candidate per frame, with costs for octave
// jumps and voicing changes. Streaming: samples arrive in blocks of 160, a frame is analysed once
// 1100 samples are pending, its intensity is taken against a running peak, and six unvoiced end
// frames make the count of values that of the audio's 10 ms frames (1 s: 94 analysed + 6).
//
// pitch_front is the glue the pitch sub-module owns: the tracker and the parameter buffer that
// turns each value into a (pitch, delta, acceleration) frame for the sub-module's callback.
#include <cstdint>
#include <vector>

#include "audio/format/audio_format.h"
#include "engine/speech/frontend/param_buffer.h"

namespace mfcc_ns {

// The tracker's parameters, the same for every tracker (pitch_setup::get()).
struct pitch_setup {
  double sample_period = 1.0 / audio::kSpeechRate;
  double pitch_floor = 60.0;
  double pitch_ceiling = 500.0;
  double silence_threshold = 0.03;
  double voicing_threshold = 0.45;
  double octave_cost = 0.01;
  double octave_jump_cost = 0.35;
  double voiced_unvoiced_cost = 0.14;
  int period_samples = 266;
  int half_period_samples = 134;
  int window = 550;
  int half_window = 275;
  int max_lag = 185;
  int fft_size = 1024;
  int candidates = 15;
  double initial_global_peak = 0.9;

  // The window w[i] = 0.5 - 0.5 cos(2 pi (i + 1) / 551) (single precision) and its normalised
  // autocorrelation r_w[0..549] (r_w[0] = 1).
  std::vector<float> hanning;
  std::vector<double> window_ac;

  // Made on first use, shared read-only by every tracker afterwards.
  static const pitch_setup& get();
};

struct pitch_candidate {
  double frequency = 0.0;  // Hz; 0 is the unvoiced candidate
  double strength = 0.0;
};

struct pitch_frame {
  double intensity = 0.0;
  int count = 0;  // candidates in use
  pitch_candidate candidates[15];
  int chosen = 0;
  // The path search's working values (score and back-pointer per candidate).
  double score[15] = {};
  int from[15] = {};
};

class pitcher {
 public:
  pitcher();
  ~pitcher();
  pitcher(const pitcher&) = delete;
  pitcher& operator=(const pitcher&) = delete;

  // Counters, positions and ring cleared, parameters copied, peaks 0; the frame list kept.
  int init();
  // Every frame record deleted.
  void fini();
  // Counters and frame list cleared, then init.
  int reset();
  // 160 samples into the ring; every frame that became available is analysed. *appended gets
  // the count of frames appended so far (may be null). -1 for null samples (nothing changes).
  int append_data(const std::int16_t* samples, int* appended);
  // Six end frames: intensity 0, one candidate (0 Hz, strength 1), chosen 0.
  int append_finished();
  // The path search over the frames not yet decided (from 10 frames before them); *decided gets
  // the count of frames appended, all decided now.
  int find_path(int* decided);
  // The chosen frequency of frames first .. first + count - 1 (0 for unvoiced): 0; -1 when
  // fewer frames exist.
  int get_pitch(int first, int count, float* out) const;

  int frames_appended() const { return appended_; }
  int frames_decided() const { return decided_; }
  const std::vector<pitch_frame>& frames() const { return frames_; }

  // The correlation r[-275..275] (r[0] at index 275) read at fractional lag x with up to depth
  // points on each side.
  static double sinc_interpolate(const double* r, int half, double x, int depth);

 private:
  void analyse_frame(const float* x);
  bool voiceless(double f) const { return f <= 0.0 || f >= 2.0 * setup_.pitch_ceiling; }

  pitch_setup setup_;
  std::vector<float> ring_;  // 11000 samples, then a mirror of the first 550
  int write_ = 0;
  int read_ = 0;
  std::vector<pitch_frame> frames_;
  int appended_ = 0;
  int decided_ = 0;
  double running_max_ = 0.0;
  double global_peak_ = 0.0;
  // Per-tracker FFT arrays (the plans are shared).
  double* fft_in_ = nullptr;
  void* fft_out_ = nullptr;
  std::vector<double> corr_;  // r[-275..275]
};

// The frame callback of the pitch sub-module: one (pitch, delta, acceleration) frame.
using pitch_frame_callback = int (*)(const float* frame, void* owner);

class pitch_front {
 public:
  pitch_front() = default;
  // The sub-module and the callback that receives the finished frames.
  void bind(void* owner, pitch_frame_callback cb) {
    owner_ = owner;
    callback_ = cb;
  }
  // Active; counts zeroed; the parameter buffer set to one static value (three per frame) and
  // allocated: 0, or 0x80000000 "FAIL" when it cannot be.
  int start();
  // The parameter buffer's positions cleared: 0.
  int start_input();
  int append_data(const std::int16_t* samples, int* appended) { return tracker_.append_data(samples, appended); }
  // The end frames, the path search, every decided value through the parameter buffer to the
  // callback, then the buffer's flush: 0.
  int end_input();
  // The parameter buffer reset and the tracker reset.
  void clear();
  void fini() { tracker_.fini(); }

  pitcher& tracker() { return tracker_; }
  param_buffer& params() { return params_; }
  bool active() const { return active_; }

 private:
  static int deliver(frame_record* frame, void* self);

  void* owner_ = nullptr;
  pitch_frame_callback callback_ = nullptr;
  param_buffer params_;
  pitcher tracker_;
  int decided_ = 0;
  int delivered_ = 0;
  bool active_ = false;
};

}  // namespace mfcc_ns
