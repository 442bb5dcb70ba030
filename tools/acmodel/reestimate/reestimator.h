#pragma once
// Viterbi re-estimation of the converted English acoustic model on transcribed features: the
// float mixtures (tools/acmodel/acmodel.py --float-out), the decoder model for the structure
// (triphones, HMMs, which records share a state id) and a corpus of utterances whose
// transcription is the phones spoken. Each iteration aligns every utterance with the current
// parameters (refalign's aligner), gathers per state the posteriors of its Gaussians on the frames
// the path puts there, and re-estimates: means MAP toward the converted means,
//   mu' = (tau mu0 + sum g x) / (tau + sum g),
// variances and weights by maximum likelihood (variance floor 1e-3 of the global variance per
// dimension, weight floor 1e-5), self-loop probabilities from the path's counts per phone and
// place. A state (or a phone's place) seen on fewer than `min_frames` frames keeps its converted
// parameters.
#include <map>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "tools/acmodel/refalign/aligner.h"

namespace reestimate {

constexpr int k_dims = 39;

struct Mixture {
  std::vector<double> w;         // K
  std::vector<double> mean, var;  // K x 39
  int components() const { return static_cast<int>(w.size()); }
};

// A float file: the phones' states and self-loop probabilities, and every state's mixture.
struct FloatModel {
  struct Phone {
    std::string name;
    std::vector<int> ids;
    std::vector<double> self;  // per state of the phone
  };
  std::vector<Phone> phones;
  std::map<int, Mixture> states;
};
bool read_float_model(const std::string& path, FloatModel* out, std::string* error);
bool write_float_model(const std::string& path, const FloatModel& model, std::string* error);

// Statistics of one state: per Gaussian the posterior sum and the posterior-weighted sums of x and
// x squared, and the frames the path spent in the state.
struct StateStats {
  std::vector<double> n, sx, sxx;
  double frames = 0;
  void add(const StateStats& o);
};

// Per (phone, place) the frames the path spent there and how many of them left it.
struct PlaceCounts {
  double frames = 0, exits = 0;
};

struct Stats {
  std::map<int, StateStats> states;
  std::map<std::pair<std::string, int>, PlaceCounts> places;
  double score = 0;  // sum of the paths' log likelihoods
  double frames = 0;
  int aligned = 0, failed = 0;
  void add(const Stats& o);
};

// Adds one aligned utterance: the path's state of every frame, its Gaussians' posteriors under
// `current`.
void accumulate(const refalign::Alignment& a, const refalign::Frames& frames, const FloatModel& current, Stats* out);

// What an iteration re-estimates: every parameter (the re-estimation above), or a MAP adaptation
// that keeps the prior's variances and self-loops and moves its means (and, with weights, its
// mixture weights, w' = (tau w0 + n) / (tau + N)) toward the data.
enum class Update { all, means, means_weights };
// "all", "means" or "means,weights"; false for another text.
bool parse_update(const std::string& text, Update* out);

struct Settings {
  double tau = 10;
  Update update = Update::all;
  double min_frames = 50;
  double weight_floor = 1e-5;
  std::vector<double> var_floor = std::vector<double>(k_dims, 1e-6);  // per dimension
};

// The re-estimated model: `prior` (the converted model) gives the MAP means and what states and
// places seen too little keep; `stats` were gathered under the current parameters. `updated`
// receives the number of states re-estimated.
FloatModel m_step(const FloatModel& prior, const Stats& stats, const Settings& settings, int* updated = nullptr);

// Puts a float model's parameters into the decoder model's derived float set, so that the
// aligner scores with them: every state record of an id, every HMM's self-loops by its centre
// phone. False with a reason when a state's Gaussian count differs from its record's.
bool apply(const FloatModel& model, sres::hmm_res* target, std::string* error);

// One utterance of the corpus: its features file and the phones spoken, per word group.
struct Utterance {
  std::string id, split, features;
  std::vector<std::string> words;
  std::vector<std::vector<std::vector<std::string>>> prons;  // one pronunciation per group
};
// labels.tsv of synthcorpus.py; features paths are made absolute against `folder`.
bool read_labels(const std::string& folder, std::vector<Utterance>* out, std::string* error);

}  // namespace reestimate
