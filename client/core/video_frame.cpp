/*
 * Holds one picture under a lock: Store overwrites it and Copy hands out a duplicate, so the
 * painter never reads rows still being written. A separate atomic flag merges repaint requests
 * until Acknowledge clears it.
 */
#include "client/core/video_frame.h"

#include <cstring>

bool CVideoFrame::Store(const void* pixels, int width, int height, int strideBytes) {
  if (pixels == nullptr || width <= 0 || height <= 0 || strideBytes < width * 4) return false;
  {
    vek::MutexLock guard(lock_);
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto* source = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
      std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      // Copying row by row drops the padding: at width 2 and stride 12, 8 bytes are taken from
      // offsets 0, 12 and so on.
      std::memcpy(row, source + static_cast<std::size_t>(y) * static_cast<std::size_t>(strideBytes),
                  static_cast<std::size_t>(width) * 4);
      for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
    width_ = width;
    height_ = height;
  }
  ++stored_;
  return !requested_.exchange(true);
}

bool CVideoFrame::Copy(std::vector<std::uint32_t>& pixels, int& width, int& height) const {
  vek::MutexLock guard(lock_);
  if (pixels_.empty()) return false;
  pixels = pixels_;
  width = width_;
  height = height_;
  return true;
}

void CVideoFrame::Clear() {
  vek::MutexLock guard(lock_);
  pixels_.clear();
  width_ = 0;
  height_ = 0;
}
