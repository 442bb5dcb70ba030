#pragma once
// The speech network's pass over an item's recording while it arrives, for a sub-module that
// hears the item with the network at its final run (off_ctc_rec, trvd_rec). Each run of the
// sub-module (one a piece of audio the caller appended) feeds the stream up to its next window
// when that window's input has come (w2v::stream_pass::samples_wanted: the item's audio copied
// only then, one window a run), so that the windows of a long answer run while the student speaks
// and only the last is left at the end. Audio given whole (a recording file, one piece before the
// final run) feeds nothing: the whole pass is cheaper than windows that would all run at the end.
// The final run asks for the posteriors of the whole recording: the stream's, when it was fed the
// beginning of that recording, else one whole pass.
//
// A stream that fails (its time bound passed, memory) is the pass's failure: the final run gets
// its code and scores the item without the network, as for a failed whole pass. Off
// ([off_ctc_rec] stream = false), or with no audio fed, the final run makes one whole pass.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/w2v/stream_pass.h"
#include "engine/nn/w2v/w2v_model.h"

class eva_data_mgr_i;

namespace decinvoke {

class network_stream {
 public:
  // Feeds the item's recording appended since the last call (the stream opened at the first);
  // nothing when the stream has failed or is off.
  void feed(const w2v::model& net, const w2v::pass_options& pass, const w2v::stream_options& cut, eva_data_mgr_i* data);
  // The posteriors of samples, the item's whole recording, as the network hears it: the stream's
  // finished where it was fed their beginning with the same model and pass, else one whole pass.
  // 0 or the pass's code and *error. The stream is forgotten either way.
  int posteriors(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                 w2v::letter_posteriors* out, std::string* error);
  // Forgets the stream (a new item or evaluation).
  void reset();

 private:
  std::unique_ptr<w2v::stream_pass> stream_;
  const w2v::model* model_ = nullptr;
  w2v::pass_options pass_;
  std::uint64_t fed_digest_ = 1469598103934665603ull;  // of the samples fed (FNV-1a of their bits)
  std::size_t seen_ = 0;   // the item's samples at the last run
  int growing_runs_ = 0;   // runs that found more audio than the one before
  int failed_ = 0;
  std::string failure_;
};

}  // namespace decinvoke
