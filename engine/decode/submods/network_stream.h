#pragma once
// The speech network's pass over an item's recording while it arrives, for a sub-module that
// hears the item with the network at its final run (off_ctc_rec, trvd_rec). Each run of the
// sub-module (one a piece of audio the caller appended) feeds the stream up to its next window
// when that window's input has come (w2v::stream_pass::samples_wanted: the item's audio copied
// only then, one window a run), so that the windows of a long answer run while the student speaks
// and only the last is left at the end. Audio given whole (a recording file: the item's buffer
// written once) feeds nothing. The final run asks for the posteriors of the whole recording.
//
// What the final run gets depends on the audio only, never on how it was handed over or when the
// runs came: a recording that came in pieces is heard as a stream whose every window runs with
// the statistics of the input up to where it would have run as the audio came (those its runs
// did not reach, because the machine was busy or the model still loading, run at the end the
// same way), and whose windows that drifted run again by the same rule; a recording given whole
// gets the same posteriors from a deferred stream (w2v::stream_options::deferred: each window run
// once, at the end). So a file and the same audio streamed score alike. With the front end run
// as the audio comes (stream_front_end) a recording given whole is one whole pass instead.
//
// A stream that fails (its time bound passed, memory) is the pass's failure: the final run gets
// its code, as for a failed whole pass. Off ([off_ctc_rec] stream = false), or with no audio fed,
// the final run makes one whole pass.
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
  // Notes how many pieces the item's recording has come in so far and the stream's cut; a run
  // that does not feed (the model still loading) notes it all the same.
  void note_input(eva_data_mgr_i* data, const w2v::stream_options& cut);
  // Feeds the item's recording appended since the last call (the stream opened at the first);
  // nothing when the stream has failed or is off, or the recording has come in one piece so far.
  void feed(const w2v::model& net, const w2v::pass_options& pass, const w2v::stream_options& cut, eva_data_mgr_i* data);
  // The posteriors of samples, the item's whole recording, as the network hears it: a stream's
  // (the one fed, where it was fed their beginning with the same model and pass, else one run
  // now) when the recording came in pieces, else one whole pass. 0 or the pass's code and
  // *error. The stream is forgotten either way.
  int posteriors(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                 w2v::letter_posteriors* out, std::string* error);
  // Forgets the stream (a new item or evaluation).
  void reset();
  // The input length from which the open stream would run its next window (SIZE_MAX with no
  // stream open, or none due before the end).
  std::size_t next_window_samples() const;

 private:
  std::unique_ptr<w2v::stream_pass> stream_;
  const w2v::model* model_ = nullptr;
  w2v::pass_options pass_;
  std::uint64_t fed_digest_ = 1469598103934665603ull;  // of the samples fed (FNV-1a of their bits)
  w2v::stream_options cut_;
  int pieces_ = 0;  // the writes of the item's recording at the last run
  bool noted_ = false;  // a run noted the input (the stream is on)
  int failed_ = 0;
  std::string failure_;
};

}  // namespace decinvoke
