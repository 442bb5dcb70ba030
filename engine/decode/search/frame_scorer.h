#pragma once
// `frame_scorer`: what the Viterbi search asks of a frame's state scores, whichever way they are
// had (gmm_frame_scorer: Gaussian mixtures over the frame's features; net_row_scorer: rows of the
// network's state scores; hidden_frame_scorer: the network's output layer over rows of its last
// hidden layer). The search calls only this interface; `frame_source` holds what the scorers
// share (set by the search's owner).
#include <cstdint>
#include <vector>

struct score_cache;
template <class T>
class ring_reader;
namespace sres {
class hmm_res_i;
struct hmm_def;
struct hmm_state;
}  // namespace sres

struct frame_source {
  std::int32_t feature_dim = 13;   // a frame: this many statics, then as many deltas and accelerations
  float score_scale = 1.0f;        // the mixtures' scores (and the transitions) are scaled by it
  bool is_dbn_skip = false;        // the network's rows come every second frame
  std::int32_t skip_phase = 0;     // ... on the even (0) or odd rows of a score list
  std::int32_t row_shift = 0;      // a score list's row of frame f is f + offset + row_shift
  bool is_update_dbn_ite = false;  // a reader's rows before the current one are released
  std::int32_t dbn_offset = 0;     // a reader's row of frame f is dbn_offset + f (halved with skip)
  // The state-id to score-column map (null: the id is the column) and its size.
  const std::int16_t* state_map = nullptr;
  int state_map_size = 0;
  sres::hmm_res_i* hmm_set = nullptr;  // the model set (the columns a released row covers)
  score_cache* cache = nullptr;        // the per-frame cache of computed state scores, or null

  // The score column of a state (-1 for an id the map does not hold).
  int column_of(const sres::hmm_state* state) const;
  // A reader's row of a frame.
  int reader_row(int frame) const;
};

// Copies row `row` of a frame reader (counted from its first held row) into *bytes; false when the
// reader does not hold it.
bool copy_reader_row(ring_reader<float>* reader, int row, std::vector<char>* bytes);

class frame_scorer {
 public:
  virtual ~frame_scorer() = default;
  // True for the network's scores: they hold the transitions (the search adds none, and of two
  // equal entries the later token wins), and the filler's scores of the frames are kept for the
  // rollback check (else a second search over the filler network gives them).
  virtual bool network_scores() const = 0;
  // Makes the search's frame ready: its features (3 x dim values with room for 40, aligned), its
  // row. 0, or data_not_found with a log line when the source does not hold the row (the frame
  // can be fed again).
  virtual int search_frame(int frame, const float* features) = 0;
  // A state's score in the search's frame.
  virtual float state_score(const sres::hmm_state* state) = 0;
  // A search starts: what a scorer keeps of the model is made afresh (the model may have been
  // adapted since the last search).
  virtual void search_starts() {}
  // Whether the scorer gains by scoring a frame's states together (score_states).
  virtual bool scores_together() const { return false; }
  // The search's frame's states that state_score may be asked for, each listed once, before the
  // frame's update: a scorer that scores them together keeps them for state_score.
  virtual void score_states(const sres::hmm_state* const* states, int count) {}
  // The filler state's score in the search's frame; false when the source keeps none.
  virtual bool filler_score(const sres::hmm_state* filler, float* out) = 0;
  // The single-HMM scorer's frame (features of the buffered frame, null when there is none; the
  // rows at frame + offset): false when it cannot be had.
  virtual bool range_frame(int frame, int offset, const float* features) = 0;
  // A state of `hmm` scored in that frame (no cache: the search's frame may be another).
  virtual float range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) = 0;
};
