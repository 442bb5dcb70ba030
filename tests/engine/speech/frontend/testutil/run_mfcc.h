#pragma once
// Runs the MFCC front end over a whole recording (400-sample frames every 160 samples) and
// collects what its two callbacks hand on; and the shipped front-end settings.
#include <cstdint>
#include <vector>

#include "engine/speech/frontend/mfcc.h"

namespace speech_test {

// The values the shipped configuration gives the front end (the acoustic model's).
inline mfcc_cfg shipped_cfg() { return acoustic_model_mfcc_cfg(); }

struct collected {
  int width = 0;
  std::vector<std::vector<float>> frames;
  static int take(mfcc_ns::frame_record* f, void* owner) {
    auto* self = static_cast<collected*>(owner);
    self->frames.emplace_back(f->stat, f->stat + self->width);
    return 0;
  }
};

struct mfcc_run {
  collected mfcc;
  collected ftbk;
};

// Feeds every whole frame of s (frame length of the front end, shift 160) and ends the input.
inline void feed(mfcc_ns::mfcc* m, const std::vector<std::int16_t>& s, float noise_scale = -1.0f) {
  const std::size_t n = static_cast<std::size_t>(m->frame_samples());
  m->start_input();
  for (std::size_t at = 0; at + n <= s.size(); at += 160) m->input_data(s.data() + at, noise_scale);
  m->end_input();
}

inline mfcc_run run_mfcc(const mfcc_cfg& c, const std::vector<std::int16_t>& s) {
  mfcc_run r;
  r.mfcc.width = 3 * (c.NUMCEPS + 1);
  r.ftbk.width = 3 * (c.FTBKNUMCEPS + 1);
  mfcc_ns::mfcc m;
  if (m.init(&c) != 0) return r;
  m.set_mfcc_frame_callback(&collected::take, &r.mfcc);
  m.set_ftbk_frame_callback(&collected::take, &r.ftbk);
  feed(&m, s);
  m.fini();
  return r;
}

}  // namespace speech_test
