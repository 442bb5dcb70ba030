/*
 * Moves the reader forward to a frame number; a failed advance keeps the position reached.
 */
#include "engine/speech/submodules/online_cmn_pass.h"

namespace speechproc {

const float* frame_cursor::frame(int k) {
  if (!reader_ || k < at_) return nullptr;
  while (at_ < k) {
    if (reader_->advance() != 0) return nullptr;
    ++at_;
  }
  return reader_->fetch() == 0 ? reader_->frame() : nullptr;
}

}  // namespace speechproc
