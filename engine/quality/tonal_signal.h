#pragma once
// The signal state of an instance and the audio intake. Every written piece passes the intake
// before any module sees it: a wav head on the first piece is recognised and skipped, leading
// zeros and leading one-signed audio can be dropped, an optional high-pass filter runs, and the
// samples join the sample window the modules read from. The state also holds the speech and
// non-speech audio lists, the speech-segment list, the statistics the modules fill and the checks
// read, the feature-frame stores, and the spectral tables with their transform plans.
#include <fftw3.h>

#include <atomic>
#include <cstdint>

#include "engine/quality/tonal_api.h"

namespace tonal {

struct pool;
struct params;

struct audio_piece {
  audio_piece* next;
  int16_t* data;
  uint32_t length;  // bytes
  int32_t status;
};

struct audio_list {
  audio_piece* head;
  audio_piece* tail;
  audio_piece* read;  // the next piece to read (TonalAudioRead and the modules walking the list)
  int32_t count;
};

struct segment {
  segment* next;
  int32_t kind;   // 1 speech
  int32_t start;  // 10 ms frames from the start of the audio
  int32_t end;
};

struct segment_list {
  segment* head;
  segment* tail;
  int32_t count;
};

inline constexpr int32_t stats_level_room = 24000;

// What the modules measure and the checks read; every counter starts at 0 at each reset.
struct statistics {
  uint32_t audio_bytes;
  float* frame_levels;          // 0.1 dB steps, one per 10 ms frame of all audio
  int32_t frame_count;
  int32_t frame_capacity;
  int64_t level_sum;
  int16_t level_frames;
  uint32_t speech_samples, nonspeech_samples;
  uint32_t speech_positive, speech_negative, nonspeech_positive, nonspeech_negative;
  uint32_t speech_clipped, speech_clipped_positive, speech_clipped_negative;
  uint32_t nonspeech_clipped, nonspeech_clipped_positive, nonspeech_clipped_negative;
  int16_t speech_peak, speech_trough, nonspeech_peak, nonspeech_trough;  // start at 10, -10
  int64_t speech_abs_sum;
  float speech_level_sum;
  int16_t speech_frames;
  float nonspeech_level_sum;
  int16_t nonspeech_frames;
  int32_t speech_db_sum;
  int16_t loud_frames;
  int16_t voiced_frames;
  int16_t front_speech_share, tail_speech_share;
  int16_t front_voiced_frames, tail_voiced_frames;
  int32_t noise_percentile_level, speech_percentile_level;
  int16_t model_frames, model_a_nonspeech_frames;
  float pitch_confidence_sum;
  int16_t pitch_confidence_frames;
  float noise_percentile_sum, speech_percentile_sum;
  int16_t segment_frames;
  int16_t segment_pitch_frames;
  float segment_confidence_sum;
  int32_t longest_dropout;
  float network_averages[3];
};

inline constexpr int32_t frame_dims = 39;
inline constexpr int32_t frame_growth = 600;

// A growable array of 39-float feature frames.
struct frame_store {
  float* frames;
  int32_t count;
  int32_t capacity;  // frames
};

struct sample_window {
  int16_t* buffer;
  int32_t capacity;        // samples
  int32_t max_capacity;    // samples: the ceiling of growth with external segments
  uint32_t write_limit;    // bytes per piece
  int32_t held;            // samples in the buffer
  int32_t consumed;        // samples consumed in the current round
  int64_t consumed_total;  // samples consumed since the start
  int64_t received;        // samples received since the start
  uint32_t last_bytes;
  int32_t last_status;
  int32_t newest;          // position of the newest samples
  int32_t head_checked;
  int32_t head_rate;       // a wav head's rate when it differs from tonal_sample_rate, else 0
  uint32_t zeros_removed;  // bytes
  int32_t zeros_done;
  uint32_t exp_dropped;    // bytes
  int32_t exp_done;
  uint8_t* front_copy;
  uint32_t front_capacity, front_filled;  // bytes
  uint8_t* tail_copy;
  uint32_t tail_capacity, tail_filled;    // bytes
  float hp_x1, hp_x2, hp_y1, hp_y2;       // high-pass state
  int32_t hp_carried;
  int32_t cut_position;
  int32_t segments_complete;
};

inline constexpr int32_t cosine_entries = 1 + 12 * 24;

struct spectral_tables {
  float* cosine;  // sqrt(2/24), then cos(i (j + 0.5) pi / 24) for i 1..12, j 0..23
  float* in512;
  fftwf_complex* out512;
  fftwf_plan forward512;
  float* in1024;
  fftwf_complex* out1024;
  fftwf_plan forward1024;
  float* back1024;
  fftwf_plan inverse1024;
  int32_t counted;  // this set is counted among the process's live plan sets
};

struct signal_state {
  sample_window window;
  audio_list speech;
  audio_list nonspeech;
  segment_list segments;
  statistics stats;
  frame_store speech_frames;
  frame_store nonspeech_frames;
  spectral_tables spectral;
};

// The process-wide spin lock around transform-plan creation and destruction: 0 free, 1 held. It
// also guards the count of live plan sets; the planner's memory is released with the last set.
std::atomic<int>& plan_spin_lock();

// Sizes and allocates everything from the parameters: 3 when a frame limit is 0, 5 or 7 when the
// pool has no room (everything taken so far is released again).
int32_t signal_init(signal_state* s, pool* p, const params& prm);
// Takes one piece; `has_audio` tells whether it reached the window (false when the leading-audio
// removal dropped it). 3 for a null data pointer,
// a zero or too long piece or inconsistent positions; 4 when the window is full (with external
// segments: when it cannot grow any more); 21, 22, 23 for a wav head that is not mono, not 16 bits
// or has a broken RIFF head.
int32_t signal_intake(signal_state* s, pool* p, const params& prm, const TonalAudioRecord& piece, bool* has_audio);
// Empties the window, lists, statistics and stores; buffers keep their sizes.
void signal_reset(signal_state* s, pool* p);
// Frees everything, the tables and plans included.
void signal_release(signal_state* s, pool* p);

// The high-pass filter of the intake and of the property module's copies: y = 0.9862 x - 1.9724 x1
// + 0.9862 x2 + 1.9722 y1 - 0.9726 y2 over samples scaled by 2^-15, clipped to [-1, 1], scaled
// back and truncated; state (x1, x2, y1, y2) is carried in and out (zeros: from rest).
void high_pass_run(const int16_t* in, int16_t* out, uint32_t n, float state[4]);

// Appends a frame, growing the store by 600 frames when full: 7 when the pool has no room.
int32_t frames_append(frame_store* f, pool* p, const float* frame);
// Appends a segment unless an equal one is listed: 7 when the pool has no room.
int32_t segments_add(segment_list* l, pool* p, int32_t kind, int32_t start, int32_t end);
// Appends a copy of audio to a list: 7 when the pool has no room.
int32_t audio_list_add(audio_list* l, pool* p, const int16_t* data, uint32_t bytes, int32_t status);

}  // namespace tonal
