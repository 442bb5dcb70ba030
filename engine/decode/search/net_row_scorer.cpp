// The network's state-score rows.
#include "engine/decode/search/net_row_scorer.h"

#include <algorithm>
#include <cstring>

#include "engine/data/data_buffer.h"
#include "engine/decode/search/search_score.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"

namespace {
// The score column of a Chinese state the score rows do not know.
constexpr int k_unknown_cn_column = 6558;
}  // namespace

// Caller load_row checks the result, since it can lie outside the list. With skip on, row_shift is
// not used and the shifted frame u snaps to one parity. In phase 0, u = 7 gives row 6, or row 4
// when the list holds only 6 rows. In the other phase, u = 6 gives row 7, or row 6 when the list
// holds 7.
int net_row_scorer::list_row(int frame, int offset) const {
  if (!rows_) return -1;
  const int size = static_cast<int>(rows_->size());
  if (!source_->is_dbn_skip) return source_->row_shift + offset + frame;
  const int u = offset + frame;
  int row;
  if (source_->skip_phase == 0) {
    row = u & ~1;
    if (!(row >= 0 && row < size) && row != 0) row -= 2;
  } else {
    row = (u & 1) ? u : u + 1;
    if (!(row >= 0 && row < size)) row -= 1;
  }
  return row;
}

// The released row covers every column the search reads (the state ids, or the state map's
// columns, and the column of unknown Chinese states).
const float* net_row_scorer::released_row() {
  // The buffer only grows, and a grown one is refilled with zeros, so later calls reuse it as it
  // is.
  std::size_t width = source_->hmm_set ? source_->hmm_set->GetStateNum() : 0;
  for (int i = 0; source_->state_map && i < source_->state_map_size; ++i)
    width = std::max(width, static_cast<std::size_t>(std::max<int>(source_->state_map[i], 0)) + 1);
  width = std::max<std::size_t>(width, k_unknown_cn_column + 1);
  if (released_.size() < width) released_.assign(width, 0.0f);
  return released_.data();
}

bool net_row_scorer::load_row(int frame, int offset, int* row) {
  if (rows_) {
    *row = list_row(frame, offset);
    if (*row < 0 || *row >= static_cast<int>(rows_->size())) return false;
    row_ = (*rows_)[*row] ? (*rows_)[*row] : released_row();
    // A list row is a bare pointer with no length, so -1 turns off the upper bound test in
    // column_score.
    width_ = -1;
    return true;
  }
  *row = source_->reader_row(frame);
  // The row is copied out of the reader, so row_ stays valid after search_frame advances past
  // older rows.
  if (!copy_reader_row(reader_, *row, &bytes_)) return false;
  copy_.resize(bytes_.size() / sizeof(float));
  std::memcpy(copy_.data(), bytes_.data(), copy_.size() * sizeof(float));
  row_ = copy_.data();
  width_ = static_cast<int>(copy_.size());
  return true;
}

int net_row_scorer::search_frame(int frame, const float*) {
  int r = -1;
  if (!load_row(frame, source_->dbn_offset, &r)) {
    log_error("viterbi_decode::CalcLike no score row %d for frame %d", r, frame);
    return scom::ret_code(scom::ec::data_not_found);
  }
  log_debug("viterbi_decode::CalcLike vec_index_=%d, dbn_offset=%d, score_id=%d, score_temp_ptr=%ld, "
            "score_temp_ptr[0]=%f",
            frame, source_->dbn_offset, r, reinterpret_cast<long>(row_), static_cast<double>(row_[0]));
  // With 4 frames already advanced and r at 6, the loop advances twice and keeps row 6 itself. It
  // stops early if the reader refuses.
  if (!rows_ && source_->is_update_dbn_ite) {
    // Rows before the current one are released.
    const long long first = reader_->frames_advanced();
    for (long long k = first; k < r; ++k)
      if (reader_->advance() != 0) break;
  }
  return 0;
}

float net_row_scorer::column_score(int c) const {
  return c >= 0 && (width_ < 0 || c < width_) ? row_[c] : k_search_log_zero;
}

float net_row_scorer::state_score(const sres::hmm_state* state) { return column_score(source_->column_of(state)); }

bool net_row_scorer::filler_score(const sres::hmm_state* filler, float* out) {
  const int id = filler->id;
  const int c = source_->state_map && id < source_->state_map_size ? source_->state_map[id] : id;
  *out = rows_ ? row_[c] : column_score(c);
  return true;
}

bool net_row_scorer::range_frame(int frame, int offset, const float*) {
  int r = -1;
  // Unlike search_frame, this does not advance the reader, so scoring a range releases no rows.
  return load_row(frame, offset, &r);
}

float net_row_scorer::range_state_score(const sres::hmm_state* state, const sres::hmm_def* hmm) {
  int c = source_->column_of(state);
  // The marker may stand anywhere in the model name. The replaced column still passes through
  // column_score, so a reader row of 6558 values or fewer gives log zero here.
  if (std::strstr(hmm->name, "cn+") && !is_known_cn_state(state->id)) c = k_unknown_cn_column;
  return column_score(c);
}
