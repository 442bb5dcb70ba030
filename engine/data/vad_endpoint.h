#pragma once
// Speech bounds of one evaluation item: the speech segments as pairs of 10 ms feature-frame
// numbers (begin, end) in order, and four progress values that the model voice-activity detector
// writes while it runs. Readers that only want the bounds use the segments alone.
//
// Bounds lists come from the evaluation's element heap (first block 1, then blocks of 10); the
// pool rewinds a list when it hands it out. A list is driven by one evaluation thread at a time.
#include <cstdint>
#include <utility>
#include <vector>

namespace vad_ns {

class vad_endpoint {
 public:
  using segment = std::pair<std::int32_t, std::int32_t>;

  // Empties the segments and zeroes the progress values.
  int rewind() {
    segments.clear();
    open_begin = last_speech_frame = closed_end = settled_frame = 0;
    return 0;
  }

  std::vector<segment> segments;
  std::int32_t open_begin = 0;         // begin frame of the segment being confirmed
  std::int32_t last_speech_frame = 0;  // last frame decided while speech lasts
  std::int32_t closed_end = 0;         // end given to the previous segment when a long pause closed it
  std::int32_t settled_frame = 0;      // frames before it can no longer join a later segment
};

}  // namespace vad_ns
