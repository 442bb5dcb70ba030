#pragma once
// The factory of error-detection sub-modules (pexa::submod_factory over the name table in
// submod_factory.cpp): "detectcalc_sub_module" makes a plain sub_module_base, "syll_error",
// "syll_stress" and "word_stress" the syllable-error, syllable-stress and word-stress checks,
// "conti_read" and "sense_group_pause" the linking and sense-group pause checks (the latter with
// its own rate 1.4 and pitch gap 10.0 until init), "rising_tone" the rising-tone check (whose
// name answers "sub_module_base"). Any other name makes nothing (the module's init then fails
// with -1 after the factory's line).
//
// A name listed twice is made once: the repeat is skipped with a warning line, so the name map
// and the list always hold the same products.
#include "engine/control/module/submodule/submod_factory.h"
#include "engine/checks/detectcalc/submod_data.h"

class cfghelper_detectcalc;

namespace detectcalc {

pexa::submod_table<submod_data> submod_rows();

class detectcalc_submod_factory : public pexa::submod_factory<submod_data, cfghelper_detectcalc, submod_rows> {
 public:
  int produce(const char* names) override;
};

}  // namespace detectcalc
