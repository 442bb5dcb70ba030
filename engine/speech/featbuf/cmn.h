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
// normaliser takes no lock of its own: one owner, one thread. The held records, the deltas and
// the online normalisation are those of the filter-bank twin (cmn_core.h).
#include "engine/speech/featbuf/cmn_core.h"

namespace cmn_ns {

using cmn_frame = cmn_record<13>;

class cmn : public cmn_core<13> {
 public:
  cmn();
  ~cmn() override;

  // clear; sizes, start window 50, counters and the finished flag back; input, output and the
  // fixed mean null. The current mean keeps its values.
  void init();
  bool offlineCMN();
  // last: the records to normalise up to (-1: all held).
  bool onlineCMN(int last, const float* initial_mean, bool final) { return online_step(last, initial_mean, final); }
  bool onlineCMN_prior(bool final, const float* initial_mean);
};

}  // namespace cmn_ns
