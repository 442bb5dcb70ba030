#pragma once
// `TonalSpeechEvaMod`: tells whether speech was already running when the recording began or still
// running when it ended. The intake's leading and trailing stretch copies each go, once and only
// when full, through an instance of the engine's fixed-point front end (a first block of 800 bytes,
// 400 at 8000 Hz, then 320 or 160) and the float pitch analyser (16 kHz); every cepstral frame is
// tested against the voice-activity engine's mixture model (speech-like when the speech class
// scores at least the best other class plus a margin: 4000 at the front and 6000 at the tail,
// 6000 and 8000 at 8000 Hz), giving the front and tail speech shares; frames with a pitch between
// 0 and 500 Hz count as the front or tail voiced frames. Without a mixture model no frame is
// speech-like.
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace tonal {

struct frontend_instance;
struct float_pitch;

struct speech_eva_mod {
  frontend_instance* front;
  bool started;
  float_pitch* pitch;
  bool open;
  int16_t* front_frames;  // (front check + front min frames) x frame values, and room to test the last
  int16_t* tail_frames;
  int32_t front_room, tail_room;  // frames
  bool leading;           // the phase flag: the leading stretch is analysed
  bool front_done, tail_done;
  int32_t front_count, tail_count;  // speech-like frames
  bool front_speech, tail_speech;   // the stretch is mostly speech (56 % / 65 % of its frames)
  int16_t carry[160];     // samples waiting for the pitch analyser's next 160
  int32_t carried;
  module_block block;
};

module_block* speech_eva_mod_create(context* c);

// Whether count speech-like frames of frames make at least percent of them (count x 100 >=
// frames x percent; an empty stretch is not speech).
bool speech_eva_mostly_speech(int32_t count, int32_t frames, int32_t percent);

}  // namespace tonal
