#pragma once
// refalign's forced aligner: the words of an utterance as phones of the converted dictionary
// (every pronunciation a branch), optional sil or sp between words and at both ends, triphones
// from the HMM-set resource by phone names, float mixture scores of its derived set, Viterbi
// over the state graph, then word and phone boundaries and each phone's goodness of
// pronunciation, per frame of its segment: its path score minus the best context-independent
// state (gop), and its own context-independent model's best state minus that (gop_ci, which does
// not depend on the triphones and so compares a CD model's phones with a CI reference).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"

namespace refalign {

// Feature frames, 39 values each, in the engine's order.
using Frames = std::vector<std::vector<float>>;

struct Segment {
  std::string label;  // word, or phone name
  int word = -1;      // index of the word in the text; -1 for sil and sp
  int first = 0;      // first frame
  int last = 0;       // last frame (inclusive)
  double gop = 0;     // phones of words only
  double gop_ci = 0;  // phones of words only
};

// Where the best path is at one frame: the state, the phone whose HMM it is in (its centre), and
// the state's place in that HMM (0 the first emitting state); `step` counts passes through HMMs
// from the start, so a frame leaves its state where the next frame's state or step differs.
struct PathFrame {
  const sres::hmm_state* state = nullptr;
  const sres::hmm_def* hmm = nullptr;  // the HMM of the unit
  std::string phone;
  int position = 0;
  int step = 0;
};

struct Alignment {
  std::vector<Segment> words, phones;
  std::vector<PathFrame> path;  // per frame
  double score = 0;             // log likelihood of the best path
};

// Pronunciations per word of the text, in order (each word's alternates).
using Pronunciations = std::vector<const std::vector<std::vector<std::string>>*>;

// word -> pronunciations (phone names), from the decoder dictionary text ("word p p p" lines, an
// alternate on a further line of the same word). With `only` not empty, just those words (the
// whole dictionary holds 126,000 words).
using Dictionary = std::map<std::string, std::vector<std::vector<std::string>>>;
bool read_dictionary(const std::string& path, Dictionary* out, std::string* error,
                     const std::set<std::string>& only = {});

// Aligns `words` (lower case) to the frames. False with a reason for a word without a
// pronunciation, a phone the model lacks, or no path through the frames.
bool align(sres::hmm_res& model, const Dictionary& dict, const std::vector<std::string>& words, const Frames& frames,
           Alignment* out, std::string* error);

// The same with the pronunciations given per word of `words` (the phones a synthesiser spoke, say),
// no dictionary read.
bool align_pronunciations(sres::hmm_res& model, const Pronunciations& prons, const std::vector<std::string>& words,
                          const Frames& frames, Alignment* out, std::string* error);

// Log density of one state's float mixture at a frame.
double state_log_density(const sres::hmm_state* s, const std::vector<float>& x, int dims);

}  // namespace refalign
