#pragma once
// The sense-group pause sub-module "sense_group_pause": a word that ends a sense group (bit 0x2 of
// "property") must be followed by a pause. m1 is the mean phone length of the paper (phones with
// phone_dp_message 16 left out), m2 the mean span from a word's last phone start to the next
// spoken word's first phone end over the joins inside sense groups shorter than 3 * m1. At a
// sense-group end the pause is missing when that span is below improper_pause_rate * m2, or the
// pitch gap to the next spoken word (its "pitch_beg" - the word's "pitch_end") is below
// min_pitch_size frames; the word's "werr_msg" then becomes 0x100, replacing its earlier bits (so
// the list runs it before the checks that add their bits).
//
// Words with dp_message 16 are passed over, also as the next spoken word. A word without a phone,
// or with no following spoken word that has a phone, is left unjudged (logged). The run ends
// early only when a phone's bounds or the next spoken word's first phone end cannot be read;
// otherwise it answers the code of the last recorded access (reads of "phone_dp_message",
// "property", the pitch bounds, the "werr_msg" write).
#include "engine/checks/detectcalc/sub_module_base.h"

namespace detectcalc {

class sense_group_pause : public sub_module_base {
 public:
  sense_group_pause() : sub_module_base("sense_group_pause") {}

  int init() override;
  int final_run(int pass) override;

  float improper_pause_rate() const { return improper_pause_rate_; }
  float min_pitch_size() const { return min_pitch_size_; }

 private:
  float improper_pause_rate_ = 1.4f, min_pitch_size_ = 10.0f;
};

}  // namespace detectcalc
