#pragma once
// Offline noise imposition ("audio_off_imnoise"): once the whole recording is in, mixes a low
// white noise into the worked audio and publishes the result as the item's NODE_WORKED_WAV (a
// new audio buffer of the tree's registry), for every later sub-module. The noise lies
// audio_off_imnoise\strategy\target_noise dB below the speech level the built-in energy detector
// measures (imnoise_mix.h), or, with fewer than pre_speech_frame speech frames, has the RMS
// amplitude default_noise_rate. The noise added to a sample is at most 40 in magnitude. With
// do_low_filter the speech is low-pass filtered first; with save_audio the noisy samples go raw
// to "<instance>_imnoise.wav" in the engine's log folder.
#include <cstdint>

#include "engine/data/data_buffer.h"
#include "engine/speech/submodules/imnoise_mix.h"
#include "engine/speech/submodules/sub_module_base.h"

class heap_mgr;

namespace speechproc {

class audio_off_imnoise : public sub_module_base {
 public:
  audio_off_imnoise();
  ~audio_off_imnoise() override;

  int init() override;
  int fini() override { return clear(); }
  // Reader, noise resource, output published, default gain: 0; the failing step's code (1294
  // without the noise or with one under a frame long).
  int first_run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;

  float noise_rate() const { return noise_rate_; }
  double noise_level_db() const { return noise_level_db_; }
  std::int32_t noise_pos() const { return noise_.pos; }
  audio_buffer* output() const { return out_.buffer; }

 private:
  int calc_noise_rate_proto();
  int process_cur_wav();
  // The recording: the held samples of the reader's buffer from the start of its storage.
  std::vector<std::int16_t> recording() const;

  white_noise noise_;
  data_buffer<short>::reader* imnoise_audio_ite_ = nullptr;
  noisy_output out_;  // the published noisy audio
  double noise_level_db_ = 0.0;
  float noise_rate_ = 0.0f;
  int instance_ = 0;
};

}  // namespace speechproc
