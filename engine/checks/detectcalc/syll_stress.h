#pragma once
// The syllable-stress sub-module "syll_stress": in every word read correctly (dp_message 0), each
// syllable that carries the word's stress (syll_accent 1) is compared with the word's other vowels
// (syll_accent 2 weighs 0.7) by normalised energy E, pitch Pf and duration Df; the SVM
// "svm_syll_stress" of package "en" decides, and a syllable with a decision value below 0 (or not
// a number) gets bit 0x800 in its "serr_msg" and in its word's "werr_msg" (other bits kept). It
// runs after "syll_error", which writes "serr_msg" whole.
//
// A vowel whose measure is absent (stress_base.h) is left out; a word without any energy reference
// gives E = 0; features that are not finite are not classified (logged). Without the model nothing
// is marked and the run succeeds. A failed read of a required attribute ends the run with its
// code (marks written stay).

#include "engine/checks/detectcalc/stress_base.h"

namespace detectcalc {

class syll_stress : public stress_base {
 public:
  syll_stress();

  int final_run(int pass) override;
};

}  // namespace detectcalc
