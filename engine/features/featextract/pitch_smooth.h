#pragma once
// The pitch-smoothing sub-module "pitch_smooth": after decoding it gives every aligned word of the
// recognition tree its smoothed pitch contour. The pitch comes from the item's pitch track (the
// feature buffer of NODE_PITCH, one frame per 10 ms whose first value is the pitch, 0 unvoiced),
// read through the track's reader "for_td" (kind 3); the smoothing is pitch::CTransform's segment
// processing over the frames from the word's first phone's "beg_pos" to its last phone's
// "end_pos". A word that is not deleted ("dp_message" 16) gets, from the module's pool map with
// flags 0x101, "pitch_beg" and "pitch_end" (the kept range, end exclusive) and "pitch" (each kept
// frame's value printed "%*.*lf" at width 8, 2 decimals, no separators).
//
// first_run binds the current item's track and reader every time (a later item's track replaces an
// earlier one; a track that went with its item is never read). Frames the track does not hold
// read as 0 (unvoiced). Nothing bound is owned; fini forgets both.
#include <string>

#include "engine/data/data_buffer.h"
#include "engine/features/featextract/sub_module_base.h"
#include "engine/signal/pitch/pitch_transform.h"

namespace featextract {

class pitch_smooth : public sub_module_base {
 public:
  pitch_smooth() : sub_module_base("pitch_smooth") {}
  ~pitch_smooth() override = default;

  int fini() override;  // 4
  // Binds NODE_PITCH's track of the current item and its reader: 0; 0x80000000 "FAIL" without
  // the node, its data or a reader.
  int first_run(int pass) override;  // 9
  // The contours of every word: 0; a failed read of a present phone's position gives the read's
  // code (0x807 for a missing one); failed writes their codes combined; 0x208 when a word's frames
  // cannot be held. The words before keep their attributes. A word without phones gets the empty
  // contour at 0 .. 0, also without "dp_message" (silence and filler words carry none).
  int final_run(int pass) override;  // 10

  // Smooths the track's frames [b, e), which may narrow to the kept range, and gives the text of
  // its values. False when the frames cannot be held.
  bool smooth_range(int& b, int& e, std::string* text);

  data_buffer<float>* track() const { return track_; }

 private:
  data_buffer<float>* track_ = nullptr;
  data_buffer<float>::reader* reader_ = nullptr;
  pitch::CTransform transform_;
};

}  // namespace featextract
