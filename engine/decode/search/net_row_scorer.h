#pragma once
// `net_row_scorer`: the network's state scores, one row of columns a frame, from a list of rows
// (one per score frame; a released entry scores every state 0) or from the "dbn_score" frame
// reader (row dbn_offset + frame, halved with skip, read by offset from the reader's first held
// row). A state reads its column (the state map's); a column outside the row scores log zero.
#include <vector>

#include "engine/decode/search/frame_scorer.h"

class net_row_scorer final : public frame_scorer {
 public:
  explicit net_row_scorer(const frame_source* source) : source_(source) {}

  void set_rows(const std::vector<const float*>* rows) { rows_ = rows; }
  void set_reader(ring_reader<float>* reader) { reader_ = reader; }
  const std::vector<const float*>* rows() const { return rows_; }
  ring_reader<float>* reader() const { return reader_; }
  // The list's row of a frame (-1 without a list): frame + offset + row_shift, or with skip the
  // even (phase 0) or odd row at or below it, one or two rows back past the list's end.
  int list_row(int frame, int offset) const;

  bool network_scores() const override { return true; }
  int search_frame(int frame, const float* features) override;
  float state_score(const sres::hmm_state* state) override;
  bool filler_score(const sres::hmm_state* filler, float* out) override;
  bool range_frame(int frame, int offset, const float* features) override;
  // An unknown Chinese state of a "cn+" model reads the column of unknown states.
  float range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) override;

 private:
  // Loads the row of a frame (offset added for the list, the reader's own offset otherwise).
  bool load_row(int frame, int offset, int* row);
  // The list form releases the rows of silence gaps and of frames a recogniser has consumed: such
  // a row scores every column 0.
  const float* released_row();
  float column_score(int column) const;

  const frame_source* source_;
  const std::vector<const float*>* rows_ = nullptr;
  ring_reader<float>* reader_ = nullptr;
  const float* row_ = nullptr;
  int width_ = -1;  // values of the current row (-1: a list row)
  std::vector<float> copy_;  // the reader's current row
  std::vector<char> bytes_;
  std::vector<float> released_;
};
