#pragma once
// The word-stress sub-module "word_stress": a word read correctly (dp_message 0) that the paper
// marks for stress (bit 0x20 of "property") must stand out from up to ten ordinary words before
// it and ten after it (across sentences; words marked 0x20 or with dp_message 16 are passed over
// and not counted): f1 = its strongest normalised vowel energy over the neighbours' frame-weighted
// mean, f2 = its strongest vowel pitch over theirs (neighbours whose pitch is not above 0.1 add
// none; f2 = 1 when the word's pitch is 0 or no neighbour adds pitch), f3 = its mean phone length
// in frames. The SVM "svm_word_stress" of package "en" decides; a decision value below 0 sets bit
// 0x800 in the word's "werr_msg" (other bits kept).
//
// Not judged (logged, the run goes on): a marked word without syllables, without phones, or
// without neighbour energy; features that are not finite. Without the model nothing is marked. A
// failed read of a required attribute ends the run with its code (marks written stay).
#include <cstdint>
#include <optional>

#include "engine/checks/detectcalc/stress_base.h"

namespace detectcalc {

class word_stress : public stress_base {
 public:
  word_stress();

  int final_run(int pass) override;

  // The word's largest normalised vowel energy and its frame count (at most 10); absent after a
  // failed read (logged, *code set).
  std::optional<float> get_max_word_vowel_energy(DOMElement* word, std::int32_t* n, int* code);
  // The word's largest vowel pitch and its frame count; absent after a failed read.
  std::optional<float> get_max_word_vowel_pitch(DOMElement* word, std::int32_t* n, int* code);

 private:
  // The largest measure over the word's vowels (phone_dp_message not 16) and its frame count;
  // who names the caller in the failure lines.
  template <class Measure>
  std::optional<float> max_over_vowels(DOMElement* word, const char* who, std::int32_t* n, int* code, Measure measure);
};

}  // namespace detectcalc
