#pragma once
// The filter-bank twin of the cepstral mean normaliser: 40 channels, their deltas and their
// accelerations (120 values a frame), normalised online as cmn_ns::cmn's onlineCMN does (the
// shared steps of cmn_core.h). Owners call init, set input and output (and fixed_mean), add each
// raw frame's 40 static values, then online_cmn. One owner, one thread.
#include "engine/speech/featbuf/cmn_core.h"

namespace cmn_ns {

class ftbk_cmn : public cmn_core<40> {
 public:
  static constexpr int k_channels = 40;

  ftbk_cmn();
  ~ftbk_cmn() override;

  // clear; 40 channels and 3 streams, no fixed mean, a zeroed computed mean, counters and the
  // finished flag 0, buffers null, start window 50. 0.
  int init();
  // last: the records to normalise up to (-1: all held).
  bool online_cmn(int last, const float* initial_mean, bool final) { return online_step(last, initial_mean, final); }
};

}  // namespace cmn_ns
