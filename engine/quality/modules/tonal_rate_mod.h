#pragma once
// `TonalRateMod`: turns the speech and the non-speech pieces into 39-value MFCC frames (two float
// front ends fed 400-sample windows every 160 samples from their sample buffers), scores the
// frames, after subtracting the running mean of the 13 static values, with the first emitting state
// of the HMM set's models A (0) and B (1), counts the non-speech frames model A explains better,
// moves the frames into the signal state's speech and non-speech stores (the network module reads
// the speech store), and at the final step decides check 9: noise instead of speech. With
// tonal_nonspeech_offline 1 it also counts the voiced frames of the level-normalised speech.
#include <cstdint>

#include "engine/quality/tonal_chain.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {

struct float_mfcc;
struct audio_piece;

struct rate_side {
  float_mfcc* front;
  bool active;       // not finished since the last reset
  uint8_t* buffer;   // 2 x (5 x per-write limit + 800) bytes
  uint32_t held;     // bytes
  const audio_piece* done;  // the last piece handled
  frame_store list;  // frames not yet scored
};

struct rate_mod {
  rate_side speech, nonspeech;
  uint32_t buffer_bytes;
  float* static_sum;  // 13 values over every frame
  int32_t frames;
  bool to_speech;     // the list the next frame goes to
  int64_t abs_sum;    // tonal_nonspeech_offline 1: the speech samples' absolute values
  int64_t abs_count;
  int32_t offline_voiced;
  module_block block;
};

module_block* rate_mod_create(context* c);

// Check 9 from the statistics record (e the average speech level, b the average non-speech level,
// g the share of model frames model A took among the non-speech frames, h the voiced share of the
// speech frames, or the offline voiced frames' share with tonal_nonspeech_offline 1): without any
// speech piece it fails when g > 0.89 and b > 57, else when e < tonal_min_energy or h < 0.032.
// Item 9's value is e truncated. The item's write status.
int32_t rate_decide_noise(context* c, int32_t offline_voiced);

}  // namespace tonal
