#pragma once
// `TonalVadMod`: runs a session of the engine's voice-activity detector over the audio of every
// write, turns its frame labels into speech segments (kind 1, first and last frame) and copies its
// speech and silence stores into the speech and non-speech audio lists, in pieces of ten times the
// per-write limit (appended when full, and the rest at the final step).
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace tonal {

struct vad_session;

struct vad_mod {
  vad_session* detector;
  bool started;
  uint8_t* read_buffer;   // 2 x the per-write limit
  uint32_t read_size;
  uint8_t* speech_piece;  // 10 x the per-write limit each
  uint8_t* nonspeech_piece;
  uint32_t piece_size;
  uint32_t speech_fill, nonspeech_fill;
  int32_t next_frame;     // the next frame label to examine
  int32_t previous;       // the previous frame's label
  int32_t open_start, open_end;
  module_block block;
};

module_block* vad_mod_create(context* c);

}  // namespace tonal
