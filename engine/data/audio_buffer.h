#pragma once
// The engine's audio buffer: a ring of 16-bit mono samples at 16 kHz. Its first storage holds
// 1,920,480 bytes (just over a minute); it grows without limit.
#include "engine/data/data_buffer.h"

class audio_buffer : public data_buffer<short> {
 public:
  static constexpr std::int32_t k_initial_capacity = 1920480;
  static constexpr std::int16_t k_kind = 0x2306;

  audio_buffer();

  audio_buffer* make_new() override;
  // Kind 0: one sample per frame; 1: 400-sample frames every 160 samples; 2: 160-sample frames
  // without overlap. Null for any other kind.
  reader* reader_by_kind(int kind, const char* name) override;
  // Count: the samples held; frame bytes 2; kind 0x2306. The last flag changes nothing. A
  // "default" reader of another shape gives count 0.
  frame_head* frame_info(frame_head* head, bool full) override;
};
