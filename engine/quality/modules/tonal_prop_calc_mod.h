#pragma once
// `TonalPropCalcMod`: measures the recording into the statistics record, and consumes the sample
// window (every whole 10 ms frame it measured). All audio: every frame's level (its running-mean
// variance) and decibel level. Speech pieces: samples by sign, near-peak runs against the peak and
// trough trackers (the clipping counts), absolute sum, frame energies and decibel levels, loud
// frames, the pitch analyser per frame, the per-segment percentile levels and pitch counters, and
// dropouts (quiet runs between loud frames inside speech). Non-speech pieces: signs, near-peak
// runs, frame energies.
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace tonal {

struct float_pitch;

inline constexpr int32_t prop_max_frame = 160;

struct prop_calc_mod {
  int32_t segment_index;  // the next segment to evaluate (from 1)
  int32_t longest_dropout;
  int32_t leftover;       // samples of the last run that did not fill a frame
  int32_t speech_frames;  // its own count of speech frames
  float variance_sum;     // of the speech frames' own variances
  const void* speech_done;     // the last speech piece handled
  const void* nonspeech_done;  // the last non-speech piece handled
  float_pitch* pitch;
  // The pitch counters of the segment being measured.
  int32_t pitch_seen, pitch_scored, pitch_high, pitch_summed;
  float score_sum, pitch_sum;
  // Running means: sample sums and counts of all audio, of speech and of non-speech.
  double all_sum, speech_sum, nonspeech_sum;
  int64_t all_count, speech_count, nonspeech_count;
  // A speech piece's last part frame, carried to the next piece's frames.
  int16_t carry[prop_max_frame];
  int32_t carried;
  module_block block;
};

module_block* prop_calc_mod_create(context* c);

// The module's levels of a frame variance v: e(v) = 10 log10(v + 500000), d(v) = 10 log10(v /
// 0.32768) (0 below 0.32768), and the frame level L(v) kept in the frame-level list.
float prop_energy_level(double v);
float prop_decibel_level(double v);
float prop_frame_level(double v);

}  // namespace tonal
