// What the search's frame scorers share.
#include "engine/decode/search/frame_scorer.h"

#include <algorithm>
#include <cstring>

#include "engine/data/data_buffer.h"
#include "engine/res/acoustic/hmm_set.h"
#include "platform/base/mutex.h"

// Maps a state to its score column and a frame to its reader row, and copies that row out of the
// reader's ring as raw bytes, so a scorer works on its own copy.
int frame_source::column_of(const sres::hmm_state* state) const {
  if (!state_map) return state->id;
  if (state->id < 0 || state->id >= state_map_size) return -1;
  return state_map[state->id];
}

int frame_source::reader_row(int frame) const {
  const unsigned u = static_cast<unsigned>(dbn_offset + frame);
  // With skip, two neighbouring sums share a row: offset 3 with frames 3 and 4 gives 6 and 7, both
  // row 3.
  return static_cast<int>(is_dbn_skip ? u >> 1 : u);
}

bool copy_reader_row(ring_reader<float>* it, int row, std::vector<char>* bytes) {
  if (!it || row < 0) return false;
  data_buffer<float>* buf = it->buffer();
  vek::RecursiveMutexLock g(buf->mutex());
  const long long first = it->frames_advanced();
  const std::uint32_t step = it->step(), size = it->frame_bytes();
  if (row < first || step == 0 || size == 0) return false;
  const unsigned long long off = static_cast<unsigned long long>(row - first) * step;
  if (off + size > it->held_bytes()) return false;
  const char* begin = buf->buffer_begin();
  const char* end = buf->buffer_end();
  const std::size_t span = static_cast<std::size_t>(end - begin);
  if (span == 0) return false;
  // The row may start past the ring's end and may also straddle it. With a span of 100, a start at
  // 90 and 20 bytes to copy, 10 come from the tail and 10 from the beginning.
  std::size_t at = static_cast<std::size_t>(it->position() - begin) + static_cast<std::size_t>(off % span);
  if (at >= span) at -= span;
  bytes->resize(size);
  const std::size_t first_part = std::min<std::size_t>(size, span - at);
  std::memcpy(bytes->data(), begin + at, first_part);
  if (first_part < size) std::memcpy(bytes->data() + first_part, begin, size - first_part);
  return true;
}
