#pragma once
// The latest picture of a playing video, handed from the player's decoding thread to the control
// that paints it. A picture is kept as opaque ARGB words (0xFFRRGGBB), rows packed.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/base/mutex.h"

class CVideoFrame {
 public:
  // Keeps a picture of width x height from rows stride bytes apart whose words hold 0x??RRGGBB
  // (the colour bytes B, G, R and one unused byte); the unused byte becomes opaque alpha. True
  // when the owner is to ask for a repaint: no request is outstanding since the last Acknowledge.
  // A picture without pixels or with a stride shorter than a row is ignored (false).
  bool Store(const void* pixels, int width, int height, int strideBytes);
  // The repaint asked for by Store is on its way: the next picture asks again.
  void Acknowledge() { requested_ = false; }
  // Copies the latest picture; false when there is none.
  bool Copy(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
  // Forgets the picture (a new video is opened).
  void Clear();
  // Pictures stored since the frame was made.
  unsigned Stored() const { return stored_.load(); }

 private:
  mutable vek::Mutex lock_;
  std::vector<std::uint32_t> pixels_ GUARDED_BY(lock_);
  int width_ GUARDED_BY(lock_) = 0;
  int height_ GUARDED_BY(lock_) = 0;
  std::atomic<bool> requested_{false};
  std::atomic<unsigned> stored_{0};
};
