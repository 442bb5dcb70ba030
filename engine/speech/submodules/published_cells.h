#pragma once
// The values the online MFCC sub-module publishes for the sub-modules after it and updates in
// place: the sum behind its first mean (13 floats), the frames in that sum and the trailing
// silence (ints). They are cells of the evaluation tree's pools once taken, so a node or
// attribute that points at them stays valid as long as the tree; until then (or when a pool has
// no room) they are the record's own.
#include <array>
#include <cstdint>

class heap_mgr;

namespace speechproc {

struct published_cells {
  float* sum = nullptr;
  std::int32_t* count = nullptr;
  std::int32_t* silence = nullptr;

  published_cells() { reset(); }
  published_cells(const published_cells&) = delete;
  published_cells& operator=(const published_cells&) = delete;

  // Back to the record's own zeroed values.
  void reset();
  // Zeroed cells of pools' value pools.
  void take(heap_mgr* pools);

 private:
  std::array<float, 13> own_sum_{};
  std::int32_t own_count_ = 0;
  std::int32_t own_silence_ = 0;
};

}  // namespace speechproc
