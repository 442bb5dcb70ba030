#pragma once
// `hidden_frame_scorer`: the network's state scores computed here from int16 rows of its last
// hidden layer (the "dbn_hidden_data" frame reader) through the output-layer records: the
// state's unit of the frame's block, less its weighted prior, with the silence and special
// penalties; scores are kept in the module's row cache (score row -> column -> score). A unit
// outside the layer or a row shorter than the hidden dimension scores log zero.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/decode/search/frame_scorer.h"

struct hid_output;

class hidden_frame_scorer final : public frame_scorer {
 public:
  explicit hidden_frame_scorer(const frame_source* source) : source_(source) {}

  void set_weights(hid_output* weights) { weights_ = weights; }
  void set_reader(ring_reader<float>* reader) { reader_ = reader; }
  void set_row_cache(std::map<int, std::map<int, float>>* cache) { row_cache_ = cache; }
  ring_reader<float>* reader() const { return reader_; }
  // Both the output layer and the hidden rows are there.
  bool ready() const { return weights_ && reader_; }

  bool network_scores() const override { return true; }
  int search_frame(int frame, const float* features) override;
  float state_score(const sres::hmm_state* state) override;
  bool filler_score(const sres::hmm_state* filler, float* out) override;
  bool range_frame(int frame, int offset, const float* features) override;
  float range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) override;

  // The state's score in frame `frame` from the current hidden row.
  float score(const sres::hmm_state* state, int frame);

 private:
  bool load_row(int frame);

  const frame_source* source_;
  hid_output* weights_ = nullptr;
  ring_reader<float>* reader_ = nullptr;
  std::map<int, std::map<int, float>>* row_cache_ = nullptr;
  std::vector<std::int16_t> hidden_;  // the current hidden row
  std::vector<char> bytes_;
  int frame_ = 0;        // the search's frame
  int range_frame_ = 0;  // the single-HMM scorer's frame
};
